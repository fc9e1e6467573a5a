// The Escape probe: a press is seen once and is still delivered.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/ui/escape.h"

namespace {

// Sends key presses to a counting widget and compares what the widget got with what the Escape
// probe tells. The installed filter notes an Escape and lets it through, and IsEscapePressed
// clears the note as it reports it. Press and probe are shared by the process, so both tests call
// ResetEscape.
class KeyCounter : public QWidget {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            ++escapes;
    }
};

TEST(Escape, PressIsSeenOnceAndNeverConsumed)
{
    plat::InstallEscapeFilter();
    plat::ResetEscape();
    EXPECT_FALSE(plat::IsEscapePressed());
    KeyCounter w;
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&w, &other);
    EXPECT_FALSE(plat::IsEscapePressed());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &esc);
    EXPECT_EQ(w.escapes, 1);  // the widget still got it
    EXPECT_TRUE(plat::IsEscapePressed());
    EXPECT_FALSE(plat::IsEscapePressed());
}

TEST(Escape, ProbeIsReplaceable)
{
    plat::SetEscapeProbe([] { return true; });
    EXPECT_TRUE(plat::IsEscapePressed());
    // An empty function brings back the built-in probe.
    plat::SetEscapeProbe({});
    plat::ResetEscape();
    EXPECT_FALSE(plat::IsEscapePressed());
}

}  // namespace
