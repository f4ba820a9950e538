// The About box: its texts, the two link areas, the cursor over them and what a
// click opens.
#include <vector>

#include <gtest/gtest.h>
#include <QLabel>
#include <QTest>

#include "tests/support/TempFolder.h"
#include "vireon/common/DataDirectory.h"
#include "vireon/common/SystemSettings.h"
#include "vireon/shell/AboutDlg.h"

namespace vireon {
namespace {

struct AboutBox {
    std::vector<QUrl> opened;
    CAboutDlg dialog{{"care@clinic.example.org", "https://clinic.example.org/vireon"}};

    AboutBox() {
        dialog.SetUrlOpener([this](const QUrl& url) { opened.push_back(url); });
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QLabel* Label(const char* name) { return dialog.findChild<QLabel*>(name); }
};

TEST(AboutDlgTest, ShowsTheVersionTheLabelsAndTheIcon) {
    AboutBox box;
    EXPECT_EQ(box.dialog.windowTitle(), "About Vireon Software");
    QStringList texts;
    bool icon = false;
    for (QLabel* label : box.dialog.findChildren<QLabel*>()) {
        texts << label->text();
        icon = icon || !label->pixmap().isNull();
    }
    EXPECT_TRUE(texts.contains("Version - R30 V3.30 0000 / 000 00"));
    EXPECT_TRUE(texts.contains("Contact :"));
    EXPECT_TRUE(texts.contains("Website :"));
    EXPECT_TRUE(icon);
    ASSERT_NE(box.Label("label1066"), nullptr);
    ASSERT_NE(box.Label("label1067"), nullptr);
}

TEST(AboutDlgTest, TheLinkAreasFollowTheirLabels) {
    AboutBox box;
    struct Case {
        const char* label;
        QRect area;
    };
    for (const Case& c :
         {Case{"label1066", box.dialog.ContactArea()}, Case{"label1067", box.dialog.WebsiteArea()}}) {
        const QRect label = box.Label(c.label)->geometry();
        EXPECT_EQ(c.area.left(), label.right() + 5) << c.label;
        EXPECT_EQ(c.area.top(), label.top() - 2) << c.label;
        EXPECT_EQ(c.area.right(), label.right() + 150) << c.label;
        EXPECT_EQ(c.area.bottom(), label.bottom()) << c.label;
        EXPECT_TRUE(box.dialog.rect().contains(c.area)) << c.label;
    }
    EXPECT_FALSE(box.dialog.ContactArea().intersects(box.dialog.WebsiteArea()));
}

TEST(AboutDlgTest, TheCursorIsTheHandOverALinkAndTheArrowElsewhere) {
    AboutBox box;
    const QRect contact = box.dialog.ContactArea();
    const QRect website = box.dialog.WebsiteArea();
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {contact.center(), Qt::PointingHandCursor},
        {contact.topLeft(), Qt::PointingHandCursor},
        {contact.bottomRight(), Qt::PointingHandCursor},
        {contact.topLeft() - QPoint(1, 0), Qt::ArrowCursor},
        {contact.topRight() + QPoint(1, 0), Qt::ArrowCursor},
        {website.center(), Qt::PointingHandCursor},
        {website.bottomLeft() + QPoint(0, 1), Qt::ArrowCursor},
        {QPoint(5, 5), Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        QTest::mouseMove(&box.dialog, c.at);
        EXPECT_EQ(box.dialog.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
}

TEST(AboutDlgTest, ClickingALinkOpensTheMailOrTheWebAddress) {
    AboutBox box;
    QTest::mouseClick(&box.dialog, Qt::LeftButton, {}, box.dialog.ContactArea().center());
    QTest::mouseClick(&box.dialog, Qt::LeftButton, {}, box.dialog.WebsiteArea().topLeft());
    QTest::mouseClick(&box.dialog, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(&box.dialog, Qt::RightButton, {}, box.dialog.ContactArea().center());
    ASSERT_EQ(box.opened.size(), 2u);
    EXPECT_EQ(box.opened[0].toString(QUrl::FullyEncoded),
              "mailto:care@clinic.example.org?subject=Vireon%20Software%20v1.0");
    EXPECT_EQ(box.opened[1], QUrl("https://clinic.example.org/vireon"));
    EXPECT_TRUE(box.dialog.isVisible());
}

TEST(AboutDlgTest, TheAddressesComeFromTheSettingsOfTheSystemWithDefaults) {
    test::TempDataHome home;
    AboutAddresses defaults = AboutAddresses::From(SystemSettings::Load());
    EXPECT_EQ(defaults.contact, AboutAddresses::kDefaultContact);
    EXPECT_EQ(defaults.website, AboutAddresses::kDefaultWebsite);

    SystemSettings settings;
    settings.SetString("about.contact", "help@example.net");
    settings.SetString("about.website", "www.example.net");
    ASSERT_TRUE(settings.Save(EnsureDataDirectory() / "settings.json"));
    const AboutAddresses set = AboutAddresses::From(SystemSettings::Load());
    EXPECT_EQ(set.contact, "help@example.net");
    EXPECT_EQ(set.website, "www.example.net");
    EXPECT_EQ(WebsiteUrl(set.website), QUrl("http://www.example.net"));
    // An address with characters a URL must encode still makes a well-formed link.
    EXPECT_EQ(ContactUrl("a b&c@example.net").toString(QUrl::FullyEncoded),
              "mailto:a%20b&c@example.net?subject=Vireon%20Software%20v1.0");
}

}  // namespace
}  // namespace vireon
