#include "tests/gui-support/AnsweringMessageBoxes.h"

#include <gtest/gtest.h>

namespace vireon::test {

void AnsweringMessageBoxes::Show(const QString& caption, const QString& text, ReportIcon icon) {
    boxes_.push_back({caption, text, icon, false});
}

bool AnsweringMessageBoxes::AskYesNo(const QString& caption, const QString& text) {
    boxes_.push_back({caption, text, ReportIcon::Warning, true});
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QString AnsweringMessageBoxes::Texts() const {
    QString all;
    for (const Box& box : boxes_) {
        all += box.caption + ": " + box.text + "\n";
    }
    return all;
}

}  // namespace vireon::test
