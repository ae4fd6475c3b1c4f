#pragma once
// Helpers of the editor-window tests: typing into numeric edits and recording message boxes.

#include "componentbase/ZundraComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageLine.h"

#include <QTest>

#include <functional>
#include <string>
#include <vector>

// Replaces Edit's text by typing Text.
inline void Type(TZundraFloatEdit* Edit, const std::string& Text) {
  Edit->selectAll();
  QTest::keyClicks(Edit, QString::fromStdString(Text));
}

// Replaces Edit's text by typing Text key by key; after each key Check runs with the text so far.
inline void TypeKeys(TZundraFloatEdit* Edit, const std::string& Text,
                     const std::function<void(const std::string&)>& Check) {
  Edit->selectAll();
  for (char c : Text) {
    QTest::keyClicks(Edit, QString(QChar(c)));
    Check(Edit->text().toStdString());
  }
}

// Types Text, then Enter.
inline void Enter(TZundraFloatEdit* Edit, const std::string& Text) {
  Type(Edit, Text);
  QTest::keyClick(Edit, Qt::Key_Return);
}

// The seams in force, with message boxes answered OK and their texts kept in Shown.
inline TDialogSeams MessagesInto(std::vector<std::string>& Shown) {
  TDialogSeams seams = DialogSeams();
  seams.MessageBox = [&Shown](const TMessageBoxRequest& R) {
    Shown.push_back(R.Text);
    return int(mrOk);
  };
  return seams;
}
