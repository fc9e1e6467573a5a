/*
 * Finds keyboard letters that more than one control would answer to at the same time. CheckScope
 * gathers the marks of the controls in a window, then goes into each page it met with those marks
 * as the surroundings. At a scope without further pages, Check groups the marks by letter and
 * writes a line for each letter used twice or more. The lines go into one shared set.
 */
#include "platform/ui/dialogs/mnemonics.h"

#include <map>
#include <set>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QWidget>
#include <QWizardPage>

namespace plat {

QChar MnemonicOf(const QString& text)
{
    // The loop stops one short of the end, so a trailing '&' marks nothing. Both halves of "&&"
    // are skipped: "Save && &Exit" gives 'E'.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

namespace {

struct Mark {
    QChar letter;
    QString text;
};

void AddMark(const QString& text, std::vector<Mark>& marks)
{
    const QChar letter = MnemonicOf(text);
    if (!letter.isNull())
        marks.push_back(Mark{letter, text});
}

void MarksOf(const QWidget* w, std::vector<Mark>& marks)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        AddMark(button->text(), marks);
    else if (const auto* group = qobject_cast<const QGroupBox*>(w))
        AddMark(group->title(), marks);
    else if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // Without a buddy a label's '&' is no key.
        if (label->buddy())
            AddMark(label->text(), marks);
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            AddMark(tabs->tabText(i), marks);
    }
}

bool IsPage(const QWidget* child, const QWidget* parent)
{
    return qobject_cast<const QStackedWidget*>(parent) || qobject_cast<const QWizardPage*>(child);
}

// The marks of the controls under w shown with scope, and the pages met.
void Collect(const QWidget* w, const QWidget* scope, std::vector<Mark>& marks, std::vector<const QWidget*>& pages)
{
    for (const QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own is not part of this one's keyboard scope.
        if (child->isWindow())
            continue;
        // Tested before visibility, because a stack hides every page but the current one and those
        // pages must be checked too.
        if (IsPage(child, w)) {
            pages.push_back(child);
            continue;
        }
        // Asks whether the child would show if scope did, so a window not yet on screen can be
        // checked. A hidden child takes its whole subtree out.
        if (!child->isVisibleTo(scope))
            continue;
        MarksOf(child, marks);
        Collect(child, scope, marks, pages);
    }
}

void Check(const std::vector<Mark>& marks, std::set<std::string>& clashes)
{
    std::map<QChar, std::vector<QString>> byLetter;
    for (const Mark& m : marks)
        byLetter[m.letter].push_back(m.text);
    for (const auto& [letter, texts] : byLetter) {
        if (texts.size() < 2)
            continue;
        QString line = QString(letter) + QStringLiteral(":");
        for (size_t i = 0; i < texts.size(); ++i)
            line += (i == 0 ? QStringLiteral(" ") : QStringLiteral(" | ")) + texts[i];
        clashes.insert(line.toStdString());
    }
}

// Checks the controls of root with those shown round it (outer).
void CheckScope(const QWidget* root, const std::vector<Mark>& outer, std::set<std::string>& clashes)
{
    // A copy, so that one page's marks do not reach its siblings.
    std::vector<Mark> marks = outer;
    std::vector<const QWidget*> pages;
    Collect(root, root, marks, pages);
    if (pages.empty()) {
        Check(marks, clashes);
        return;
    }
    for (const QWidget* page : pages)
        CheckScope(page, marks, clashes);
}

}  // namespace

std::vector<std::string> MnemonicClashes(const QWidget* window)
{
    // A clash among the surrounding controls turns up again for each page; the set keeps it once
    // and sorts the result.
    std::set<std::string> clashes;
    if (window)
        CheckScope(window, {}, clashes);
    return std::vector<std::string>(clashes.begin(), clashes.end());
}

}  // namespace plat
