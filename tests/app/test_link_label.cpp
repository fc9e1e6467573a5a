// Links: which addresses open at once, which ask first, and the link
// label's text, size, colours, hover and failure reports.
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/widgets/LinkLabel.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/links.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"

namespace {

// A fake desktop opener and a recording message sink for one test.
class LinkTest : public ::testing::Test {
protected:
    // Routes every open through a recorder, so no test starts a real browser. The lambda captures
    // the fixture, which is why TearDown has to remove it before the fixture goes.
    void SetUp() override
    {
        plat::SetLinkOpener([this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            // Read at the time of the call, so a test can make the opener fail at any point after
            // SetUp.
            return openerWorks;
        });
    }
    void TearDown() override { plat::SetLinkOpener(nullptr); }

    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    // Built from sink and so declared after it; it is also destroyed first, ending the redirection
    // while the sink still exists.
    plat::ScopedMessageSink scoped{sink};
    std::vector<std::string> opened;
    bool openerWorks = true;
};

// Sends a move straight to the widget. The point may lie outside it, as in the hover test, because
// sendEvent does not choose the target by position; no enter event comes first.
void Move(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The middle argument is the position in the window, for which the widget's own coordinates are
// passed again.
void Enter(QWidget* w, QPoint p)
{
    const QPointF at(p);
    QEnterEvent e(at, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

// Sends only the press, no release; the label is expected to open its link on the press alone.
void Click(QWidget* w, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// The scheme is matched without regard to case, and an address of blanks counts as empty: it is
// reported as not found without reaching the opener.
TEST_F(LinkTest, WebAndMailAddressesOpenAtOnceAndEmptyOnesFail)
{
    struct Case {
        const char* url;
        int result;
        bool opens;
    } cases[] = {
        {"https://chronovista.example/", plat::kLinkOpened, true},
        {"http://chronovista.example/a?b=c", plat::kLinkOpened, true},
        {"HTTP://CHRONOVISTA.EXAMPLE/", plat::kLinkOpened, true},
        {"mailto:someone@chronovista.example", plat::kLinkOpened, true},
        {"", plat::kLinkNotFound, false},
        {"   ", plat::kLinkNotFound, false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(plat::OpenLink(c.url), c.result) << c.url;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
    // Checked once after the loop: none of the six addresses may have raised a question.
    EXPECT_TRUE(sink->boxes.empty());

    // The same address opened above; only the opener's answer differs, and it turns the result
    // into "no handler".
    openerWorks = false;
    EXPECT_EQ(plat::OpenLink("https://chronovista.example/"), plat::kLinkNoHandler);
}

TEST_F(LinkTest, AnythingElseAsksFirst)
{
    const char* others[] = {"file:///etc/hosts", "/usr/bin/xterm", "ftp://chronovista.example/", "javascript:x()",
                            "http://", "cvad.jpg"};
    for (const char* url : others) {
        SCOPED_TRACE(url);
        sink->Clear();
        opened.clear();
        // Set again in each round, after the sink has been cleared.
        sink->Answer(IDNO);
        EXPECT_EQ(plat::OpenLink(url), plat::kLinkDeclined);
        EXPECT_TRUE(opened.empty());
        ASSERT_EQ(sink->boxes.size(), 1u);
        EXPECT_EQ(sink->boxes[0].text, std::string("Open \"") + url + "\"?\n\nIt is not a web address.");
        // The mask leaves only the bits for the set of buttons, so an icon or default button in
        // the type would not matter here.
        EXPECT_EQ(sink->boxes[0].type & MB_TYPEMASK, MB_YESNO);
    }
    sink->Clear();
    sink->Answer(IDYES);
    EXPECT_EQ(plat::OpenLink("/usr/share/doc"), plat::kLinkOpened);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file:///usr/share/doc");
}

// The desktop's opener hands an address with no scheme to the browser as
// it stands, as an argument of its own: "--x" from a document's link would
// be one of the browser's options. Once the user agreed, such a text names
// a file from the working folder, as a bare name always did.
TEST_F(LinkTest, AnAddressWithoutASchemeOpensAsAFileNeverAsAnOption)
{
    // The expected URLs are built from the folder the test runs in, since names without a leading
    // slash are resolved against it.
    const std::string here = QDir::currentPath().toStdString();
    const struct {
        const char* text;
        std::string opens;
    } cases[] = {
        {"--gpu-launcher=/tmp/x", "file://" + here + "/--gpu-launcher=/tmp/x"},
        {"-x", "file://" + here + "/-x"},
        {"cvad.jpg", "file://" + here + "/cvad.jpg"},
        {" --new-window ", "file://" + here + "/--new-window"},
    };
    // Set once, this answers the question in all four cases.
    sink->Answer(IDYES);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        opened.clear();
        // Blanks around the text are dropped before it becomes a path: " --new-window " ends up as
        // "/--new-window" under the working folder.
        EXPECT_EQ(plat::OpenLink(c.text), plat::kLinkOpened);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.opens);
        EXPECT_NE(opened[0][0], '-');
    }
}

// The texts are compared exactly, with the trailing blank for 26 and the line break for 31. A code
// without a text of its own is named in the message, negative ones included.
TEST(LinkLabelErrors, TextsByCode)
{
    EXPECT_EQ(CLinkLabel::ErrorText(26), "A sharing violation occurred. ");
    EXPECT_EQ(CLinkLabel::ErrorText(2), "The specified file was not found.");
    EXPECT_EQ(CLinkLabel::ErrorText(31), "There is no application associated\nwith the given filename extension.");
    EXPECT_EQ(CLinkLabel::ErrorText(99), "Unknown Error (99) occurred.");
    EXPECT_EQ(CLinkLabel::ErrorText(-5), "Unknown Error (-5) occurred.");
}

TEST_F(LinkTest, ATextLabelFitsItsTextAndTurnsVisitedAfterAnOpen)
{
    CWnd parent;
    parent.resize(400, 200);
    // Declared before the label, so the font outlives the label that was given it.
    CFont base;
    base.CreatePointFont(80, "MS Sans Serif");
    CLinkLabel label;
    label.SetBaseFont(&base);
    label.SetLink("https://chronovista.example/");
    // Created with an empty text, the label shows its link instead. The rectangle's 290 by 70
    // shrinks to the text, keeping the top left corner at 10, 20.
    ASSERT_TRUE(label.Create("", 0, RECT{10, 20, 300, 90}, &parent, 1010));
    EXPECT_EQ(label.WindowText(), "https://chronovista.example/");
    EXPECT_TRUE(label.font().underline());
    // Measured with the font the label really uses, so the expected size does not depend on which
    // fonts are installed.
    const QFontMetrics fm(label.font());
    EXPECT_EQ(label.geometry(), QRect(10, 20, fm.horizontalAdvance("https://chronovista.example/"), fm.height()));
    // The hand is the label's pointer from when the pointer first comes.
    EXPECT_FALSE(label.HasHandCursor());
    Enter(&label, QPoint(2, 2));
    EXPECT_TRUE(label.HasHandCursor());
    EXPECT_EQ(label.cursor().hotSpot(), QPoint(6, 0));
    // The entry brings the hand but not the hover colour; that takes a move, as the hover test
    // shows.
    EXPECT_EQ(label.TextColor(), RGB(0, 0, 238));

    Click(&label, QPoint(2, 2));
    // Comparing the whole list also proves that the click opened the link only once.
    EXPECT_EQ(opened, std::vector<std::string>{"https://chronovista.example/"});
    EXPECT_TRUE(label.IsVisited());
    EXPECT_EQ(label.TextColor(), RGB(85, 26, 139));
    EXPECT_TRUE(sink->boxes.empty());
}

TEST_F(LinkTest, AlignmentStylesShrinkAroundTheirAnchor)
{
    CWnd parent;
    parent.resize(400, 200);
    struct Case {
        DWORD style;
        const char* name;
    } cases[] = {{CLinkLabel::kStyleCenter | CLinkLabel::kStyleCenterImage, "centred"},
                 {CLinkLabel::kStyleRight, "right"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLinkLabel label;
        ASSERT_TRUE(label.Create("Chronovista", c.style, RECT{100, 50, 300, 150}, &parent, 1));
        const QFontMetrics fm(label.font());
        const int w = fm.horizontalAdvance("Chronovista");
        const int h = fm.height();
        if (c.style & CLinkLabel::kStyleCenter) {
            // The box is 200 wide and 100 high. A text of 60 by 13 would land at x = 100 + 70 =
            // 170 and y = 50 + 43 = 93, the odd half pixel being cut off.
            EXPECT_EQ(label.geometry(), QRect(100 + (200 - w) / 2, 50 + (100 - h) / 2, w, h));
        } else {
            // Only the right edge is the anchor: a text 60 wide would start at x = 240, and the
            // top stays at 50.
            EXPECT_EQ(label.geometry(), QRect(300 - w, 50, w, h));
        }
    }
}

TEST_F(LinkTest, AHotAreaHasNoTextAndKeepsItsRectangle)
{
    CWnd parent;
    parent.resize(400, 200);
    CLinkLabel hot;
    // Set before Create, which must then drop the text it is given and leave the rectangle
    // unshrunk.
    hot.SetHotArea(TRUE);
    hot.SetLink("https://chronovista.example/banner");
    ASSERT_TRUE(hot.Create("ignored", 0, RECT{0, 0, 320, 40}, &parent, 300));
    EXPECT_EQ(hot.WindowText(), "");
    EXPECT_EQ(hot.geometry(), QRect(0, 0, 320, 40));
    // With no text given the tip shows the link, and it follows a later SetLink until a text of
    // its own replaces it.
    hot.SetTipText(nullptr);
    EXPECT_TRUE(hot.IsTipActive());
    EXPECT_EQ(hot.toolTip(), "https://chronovista.example/banner");
    hot.SetLink("https://chronovista.example/other");
    EXPECT_EQ(hot.toolTip(), "https://chronovista.example/other");
    const std::string tip = "Visit us";
    hot.SetTipText(&tip);
    EXPECT_EQ(hot.toolTip(), "Visit us");
}

TEST_F(LinkTest, HoverColoursTheTextUntilThePointerLeaves)
{
    CWnd parent;
    parent.resize(400, 200);
    // In Qt only a visible widget can grab the mouse, and the grab is checked below.
    parent.show();
    CLinkLabel label;
    ASSERT_TRUE(label.Create("Chronovista", 0, RECT{10, 10, 200, 60}, &parent, 1));
    Move(&label, QPoint(3, 3));
    EXPECT_TRUE(label.IsHovering());
    // A pointer that came without an entry still gets the hand.
    EXPECT_TRUE(label.HasHandCursor());
    EXPECT_EQ(label.TextColor(), RGB(255, 255, 255));
    // The grab lets the label see the pointer move outside its own area, which is how it learns
    // that the hover is over.
    EXPECT_EQ(QWidget::mouseGrabber(), &label);
    // Five pixels left of the label: the hover must end, and the grab with it, or other widgets
    // would get no mouse input.
    Move(&label, QPoint(-5, 3));
    EXPECT_FALSE(label.IsHovering());
    EXPECT_EQ(label.TextColor(), RGB(0, 0, 238));
    EXPECT_NE(QWidget::mouseGrabber(), &label);
}

// Each report is a fixed opening line followed by the ErrorText for the failure: file not found
// for an empty link, no application when the opener fails.
TEST_F(LinkTest, FailedOpensBeepAndReportButADeclinedOneDoesNot)
{
    CWnd parent;
    parent.resize(400, 200);
    struct Case {
        const char* url;
        bool opener;
        int answer;  // to the question, 0 for none
        const char* report;
    } cases[] = {
        {"", true, 0, "Unable to open hyperlink:\n\nThe specified file was not found."},
        {"https://chronovista.example/", false, 0,
         "Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension."},
        {"file:///tmp/x", true, IDNO, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        sink->Clear();
        openerWorks = c.opener;
        CLinkLabel label;
        label.SetHotArea(TRUE);
        label.SetLink(c.url);
        ASSERT_TRUE(label.Create("", 0, RECT{0, 0, 50, 20}, &parent, 2));
        // Only the file address raises a question, so only that case sets an answer.
        if (c.answer)
            sink->Answer(c.answer);
        label.OnClicked();
        // Holds for all three cases: neither a failed open nor a declined one marks the link as
        // visited.
        EXPECT_FALSE(label.IsVisited());
        if (c.report) {
            ASSERT_EQ(sink->boxes.size(), 1u);
            EXPECT_EQ(sink->boxes[0].text, c.report);
            // The whole type is compared, unmasked: the icon alone, with the plain OK button,
            // whose value is 0.
            EXPECT_EQ(sink->boxes[0].type, MB_ICONEXCLAMATION);
            EXPECT_EQ(sink->beeps, std::vector<UINT>{MB_ICONEXCLAMATION});
        } else {
            EXPECT_EQ(sink->boxes.size(), 1u);  // only the question
            EXPECT_TRUE(sink->beeps.empty());
        }
    }
}
