#pragma once
// TMessageLine: one line of text that says why a value a user typed was not used as typed. Text
// wider than the line is cut short with "..." (the whole text is the tooltip), so a message never
// widens its window. Its height stays reserved while it is hidden, so nothing beside or above it
// moves when a message comes or goes.

#include <QLabel>

#include <string>

class TMessageLine : public QLabel {
public:
  // An empty, hidden line named "MessageLine".
  explicit TMessageLine(QWidget* Parent);
  // Shows Text; an empty text hides the line.
  void Say(const std::string& Text);

protected:
  void paintEvent(QPaintEvent* Event) override;
};
