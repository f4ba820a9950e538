#include "vireon/shell/Connection.h"

namespace vireon {

CConnection::CConnection(MessageBoxes& boxes, DownloadRunOptions options, QWidget* parent)
    : QWidget(parent), boxes_(boxes), options_(std::move(options)) {}
CConnection::~CConnection() = default;
void CConnection::OnInitialUpdate() {}
void CConnection::SetUser(const DownloadUser&) {}

}  // namespace vireon
