/*
 * Helpers for the shell tests. DistinctColours grabs a picture of a widget and counts its
 * different pixel values. ModalWatcher polls every 10 ms for the active modal widget, counts it,
 * hands it to the check and then closes it.
 */
#include "tests/shell/ShellTestSupport.h"

#include <set>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>

namespace vireon::test {

int DistinctColours(QWidget& widget) {
    // Converted to RGB32 so each pixel is one QRgb word that can be read straight from the scan
    // line.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) colours.insert(line[x]);
    }
    return static_cast<int>(colours.size());
}

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> check) : check_(std::move(check)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        ++seen_;
        check_(modal);
        // A QDialog is rejected so its exec() returns; any other modal widget is only closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer_.start();
}

}  // namespace vireon::test
