// Context help of the map's property pages and dialogs. Each keeps a table
// of (control id, help id) pairs that ends with (0, 0); a help request on a
// control asks for that control's topic. There is no help file on Linux,
// so the topic is looked up and nothing is shown.
#pragma once

class QWidget;

struct HelpPair {
    int control;
    int help;
};

// The help id of the control in the table, 0 when the table has none.
int HelpTopicFor(const HelpPair* table, int controlId);

// The "?" button in the caption of a sheet or dialog (the window managers
// that know it show it). The object sheet and the graticule and scale
// sheet share this initialisation.
void ShowCaptionHelpButton(QWidget* window);
