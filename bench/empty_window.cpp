// The floor of a Qt program's start-up: one top-level window that paints a
// plain background and a line of text, nothing else. bench/measure_process.sh
// starts it beside chronovista, the same way, and compares the two.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include "platform/ui/firstpaint.h"

namespace {

class PlainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(192, 192, 192));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Chronovista"));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    plat::ReportFirstPaintWhenAsked();
    PlainWindow window;
    window.setWindowTitle(QStringLiteral("Empty window"));
    window.resize(756, 560);
    window.show();
    return app.exec();
}
