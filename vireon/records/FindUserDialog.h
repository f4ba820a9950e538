#pragma once
// The "Find user..." dialog: lists the users whose name or ID contains a text and
// lets one be chosen. Controls carry their resource numbers as object names ("1030"
// the field combo, "1029" the text, "1031" Find, "1091" the results, "1" Select,
// "2" Exit).
#include <optional>
#include <vector>

#include <QDialog>

#include "vireon/records/MessageBoxes.h"
#include "vireon/storage/StorageTypes.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vireon {

class TypeAheadListView;
class UserListModel;

// The users whose name (field 0) or ID (field 1) contains `text`, case-sensitively,
// in the order given.
std::vector<UserRecord> MatchingUsers(const std::vector<UserRecord>& users, int field,
                                      const std::string& text);

class FindUserDialog final : public QDialog {
    Q_OBJECT
public:
    enum Field { kFieldName = 0, kFieldId = 1 };

    explicit FindUserDialog(MessageBoxes& boxes, QWidget* parent = nullptr);

    const std::vector<UserRecord>& Results() const;
    // The user chosen with "Select" (the lowest selected row).
    const std::optional<UserRecord>& Chosen() const { return chosen_; }
    QWidget* Control(int id) const;
    TypeAheadListView* ResultList() const { return results_; }

private:
    void OnFind();
    void OnSelect();

    MessageBoxes& boxes_;
    QComboBox* field_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* select_ = nullptr;
    QPushButton* exit_ = nullptr;
    UserListModel* model_ = nullptr;
    TypeAheadListView* results_ = nullptr;
    std::optional<UserRecord> chosen_;
};

}  // namespace vireon
