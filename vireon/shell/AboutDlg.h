#pragma once
// The About box (dialog 100): the program's icon and version, and two links, the
// contact e-mail address and the web site, read from the settings of the system
// (about.contact, about.website in settings.json).
#include <functional>
#include <string>

#include <QDialog>
#include <QRect>
#include <QUrl>

class QLabel;
class QPushButton;

namespace vireon {

class SystemSettings;

inline constexpr const char* kVersionText = "Version - R30 V3.30 0000 / 000 00";
inline constexpr const char* kMailSubject = "Vireon Software v1.0";

struct AboutAddresses {
    std::string contact;
    std::string website;

    static constexpr const char* kDefaultContact = "help@example.org";
    static constexpr const char* kDefaultWebsite = "https://example.org";
    static AboutAddresses From(const SystemSettings& settings);
};

// "mailto:<contact>?subject=Vireon Software v1.0", encoded as a URL must be.
QUrl ContactUrl(const std::string& contact);
// The web address; a bare host name ("www.example.org") becomes an http address.
QUrl WebsiteUrl(const std::string& website);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(AboutAddresses addresses, QWidget* parent = nullptr);

    // Where links are opened; QDesktopServices::openUrl unless a test replaces it.
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

    // The areas of the two links: from 5 px right of the label and 2 px above its
    // top to 150 px right of the label's right edge, at the label's bottom.
    QRect ContactArea() const;
    QRect WebsiteArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static QRect LinkArea(const QLabel* label);
    void DrawLink(QPainter& painter, const QRect& area, const QString& text);

    AboutAddresses addresses_;
    std::function<void(const QUrl&)> opener_;
    QLabel* contactLabel_ = nullptr;
    QLabel* websiteLabel_ = nullptr;
};

}  // namespace vireon
