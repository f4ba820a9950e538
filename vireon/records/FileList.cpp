#include "vireon/records/FileList.h"

namespace vireon {

CFileList::CFileList(MessageBoxes& boxes, QWidget* parent) : QWidget(parent), boxes_(boxes) {}
CFileList::~CFileList() = default;
void CFileList::SetLinks(Links links) { links_ = std::move(links); }
void CFileList::OnInitialUpdate() {}
bool CFileList::Handles(int) { return false; }
bool CFileList::HandleCommand(int) { return false; }
void CFileList::AddNewRecords(const std::vector<RecordSummary>&) {}
void CFileList::LoadUserRecords(int32_t) {}
void CFileList::DisplayRecord(const RecordSummary&) {}
int CFileList::CollectMarkedRecords() { return 0; }

}  // namespace vireon
