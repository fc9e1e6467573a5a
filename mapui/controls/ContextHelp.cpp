/*
 * Finds a control's help topic by scanning a pair table from the start, and switches on a window's
 * caption help button.
 */
#include "mapui/controls/ContextHelp.h"

#include <QWidget>

int HelpTopicFor(const HelpPair* table, int controlId)
{
    if (!table)
        return 0;
    for (const HelpPair* p = table; p->control != 0 || p->help != 0; ++p)
        if (p->control == controlId)
            return p->help;
    return 0;
}

void ShowCaptionHelpButton(QWidget* window)
{
    if (window)
        window->setWindowFlag(Qt::WindowContextHelpButtonHint, true);
}
