#pragma once
// Helpers of the editor-window tests: typing into numeric edits and recording message boxes.

#include "componentbase/ZundraComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/MessageLine.h"

#include <QTest>

#include <string>
#include <vector>

// Replaces Edit's text by typing Text.
inline void Type(TZundraFloatEdit* Edit, const std::string& Text) {
  Edit->selectAll();
  QTest::keyClicks(Edit, QString::fromStdString(Text));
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
