#pragma once
// Message boxes for tests: every box is kept, and questions are answered from a
// queue of answers the test gives (an unexpected question fails the test).
#include <deque>
#include <vector>

#include <QString>

#include "vireon/records/MessageBoxes.h"

namespace vireon::test {

class AnsweringMessageBoxes final : public MessageBoxes {
public:
    struct Box {
        QString caption;
        QString text;
        ReportIcon icon;
        bool question;
    };

    void Show(const QString& caption, const QString& text, ReportIcon icon) override;
    bool AskYesNo(const QString& caption, const QString& text) override;

    // The answers of the next questions, in order.
    void Answer(bool yes) { answers_.push_back(yes); }
    const std::vector<Box>& Boxes() const { return boxes_; }
    // The texts of every box shown so far, one per line (for failure messages).
    QString Texts() const;
    void Clear() { boxes_.clear(); }

private:
    std::vector<Box> boxes_;
    std::deque<bool> answers_;
};

}  // namespace vireon::test
