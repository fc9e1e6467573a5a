/*
 * Leads the user through wizard pages for country, state, time zone and finally name and position,
 * collecting the answers in one CNewCityInfo that the pages share. Next checks the selection,
 * writes it to the record and chooses the way by its return value: -1 stays, 0 goes to the
 * neighbouring page and a page id jumps. Pages with nothing to choose are passed over in both
 * directions, so Next and Back have to agree on the conditions. Finish checks the name and has
 * ReadCoordinate turn the typed fields into degrees. Adding the city to the store is left to the
 * caller.
 */
#include "app/cities/NewCityAssistant.h"

#include <vector>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "platform/base/cnum.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/sortedlists.h"
#include "platform/ui/dialogs/wizard.h"
#include "platform/ui/gdi/icons.h"
#include "platform/ui/messagebox.h"
#include "timecore/PlaceStore.h"

namespace {

constexpr int kPageWidth = 276;
constexpr int kPageHeight = 180;
constexpr int kAssistantIcon = 218;

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// "%s" of the string-table text takes the word; the rest stays as it is.
std::string FormatMessage(UINT id, const std::string& word)
{
    const std::string pattern = plat::LoadString(id);
    const size_t at = pattern.find("%s");
    // Only the first marker is replaced, and the word is pasted rather than formatted, so a
    // percent sign in a name stays as it is. A text "Zones of %s:" with "Peru" becomes "Zones of
    // Peru:".
    return at == std::string::npos ? pattern : pattern.substr(0, at) + word + pattern.substr(at + 2);
}

// The selected entry's id, 0 for none.
int SelectedId(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // A list can have a current item that is not selected, so both are tested.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

// Selects the entry of the id, else the first.
void SelectId(QListWidget* list, int id)
{
    // Row 0 stands unless the id is found. That covers an id left from another country as well as
    // the 0 of a first visit.
    int row = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == id) {
            row = i;
            break;
        }
    // In an empty list 0 < 0 fails and nothing is selected.
    if (row < list->count())
        list->setCurrentRow(row);
}

// A sorted list box with a vertical scroll bar.
QListWidget* MakeListBox()
{
    // The widget's own sorting stays off; the order comes from the pages adding their entries with
    // InsertSorted.
    auto* list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// What every page shares: the record, its tables, the icon. The page texts
// are a few units taller than their templates: this system's sans-serif is
// wider than the templates' font and wraps to one line more.
class CNewCityPage : public CPropertyPage {
public:
    CNewCityPage(CNewCityInfo& info, const std::string& title)
        : CPropertyPage(kPageWidth, kPageHeight, title), m_info(info)
    {
    }

protected:
    // The page's text at the top; the first control without an id.
    static QLabel* AddText(plat::DialogTemplate& t, int cy, const QString& text)
    {
        auto* label = t.Add(-1, 110, 7, 159, cy, new QLabel(text));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    // The sorted list box of a page under its label.
    static QListWidget* AddList(plat::DialogTemplate& t, int labelId, const QString& label, int id,
                                QLabel** labelOut = nullptr)
    {
        // A caption without an id is one fixed word and gets 60 units. The zone page's caption has
        // an id because a place name is written into it later, and it gets the full 159.
        auto* caption = t.Add(labelId, 110, labelId == -1 ? 39 : 38, labelId == -1 ? 60 : 159, 8, new QLabel(label));
        auto* list = t.Add(id, 110, 49, 159, 124, MakeListBox());
        caption->setBuddy(list);
        if (labelOut)
            *labelOut = caption;
        return list;
    }
    // After the texts, so that the page's text stays the first control
    // without an id.
    void AddIcon(plat::DialogTemplate& t)
    {
        auto* icon = t.Add(-1, 43, 70, 21, 21, new QLabel);
        icon->setPixmap(plat::LoadIconImage(kAssistantIcon).pixmap(32, 32));
    }
    CCountry* Country() const { return m_info.m_pPlaces->Countries().Lookup(m_info.m_nCountryId); }
    CState* State() const
    {
        return m_info.m_nStateId ? m_info.m_pPlaces->States().Lookup(m_info.m_nStateId) : nullptr;
    }
    // The zones the new city chooses from: the state's, else the country's.
    std::vector<int32_t> Zones() const
    {
        // A state id missing from the table gives no zones instead of falling back to the
        // country's, whose zones need not apply to the state.
        if (m_info.m_nStateId) {
            const CState* state = State();
            return state ? state->m_TimeZoneIds : std::vector<int32_t>();
        }
        const CCountry* country = Country();
        return country ? country->m_TimeZoneIds : std::vector<int32_t>();
    }
    // A place of one zone has nothing to choose on the zone page, so the
    // assistant takes that zone and goes straight on to the city.
    bool TakeOnlyZone(const std::vector<int32_t>& zones)
    {
        // No zone is not the same as one: with an empty list the zone page is shown and its Next
        // stays there, so the city page is not reached without a zone.
        if (zones.size() != 1)
            return false;
        m_info.m_nTimeZoneId = zones.front();
        return true;
    }
    // Each page's OnSetActive also puts the keyboard on the page's list or
    // the name, so that typing picks an entry at once.
    void SetButtons(DWORD flags)
    {
        if (CWizard* wizard = GetWizard())
            wizard->SetWizardButtons(flags);
    }

    // The caller's own record, not a copy: what one page writes the next one reads, and it must
    // outlive the pages.
    CNewCityInfo& m_info;
};

// Fills its list once, in OnInitDialog, because the countries depend on no other page. The user's
// selection is therefore still there after coming back.
class CCountryPage : public CNewCityPage {
public:
    explicit CCountryPage(CNewCityInfo& info) : CNewCityPage(info, "Select Country") {}

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        AddText(t, 31,
                QStringLiteral("Welcome to the New City Assistant. To begin, select a country from the list below "
                               "then click Next."));
        m_pList = AddList(t, -1, QStringLiteral("C&ountries:"), IDC_NEWCITY_COUNTRIES);
        AddIcon(t);
    }
    BOOL OnInitDialog() override
    {
        CNewCityPage::OnInitDialog();
        for (const auto& [id, country] : m_info.m_pPlaces->Countries().GetMap())
            plat::InsertSorted(m_pList, country->m_strName, id);
        if (m_pList->count() > 0)
            m_pList->setCurrentRow(0);
        return TRUE;
    }
    BOOL OnSetActive() override
    {
        SetButtons(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
        m_pList->setFocus();
        return CNewCityPage::OnSetActive();
    }
    LRESULT OnWizardNext() override
    {
        const int id = SelectedId(m_pList);
        const CCountry* country = m_info.m_pPlaces->Countries().Lookup(id);
        // An empty table offers nothing to go on with.
        if (!country)
            return -1;
        m_info.m_nCountryId = id;
        // 0 leads to the state page, the next one in order. A state id from an earlier pass is
        // kept, so that page can select it again.
        if (country->m_bHasStates)
            return 0;
        // Drops a state from an earlier pass. Zones and the later pages take a nonzero state id as
        // the place, so a stale one would offer the wrong zones.
        m_info.m_nStateId = 0;
        // A country with one zone goes straight to the city page, one with three goes to the zone
        // page. Both need an explicit id, since 0 would open the state page.
        return TakeOnlyZone(country->m_TimeZoneIds) ? IDD_NEWCITY_CITY : IDD_NEWCITY_TIMEZONE;
    }

private:
    QListWidget* m_pList = nullptr;
};

// Rebuilds its list each time it is shown, since the user may have gone back and taken another
// country. If that country has no states in the table, the list is empty and Next finds nothing to
// accept.
class CStatePage : public CNewCityPage {
public:
    explicit CStatePage(CNewCityInfo& info) : CNewCityPage(info, "Select State") {}

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        AddText(t, 31,
                QStringLiteral("Select a state from the list below then click Next. Click Back to select a different "
                               "country."));
        m_pList = AddList(t, -1, QStringLiteral("&States:"), IDC_NEWCITY_STATES);
        AddIcon(t);
    }
    BOOL OnSetActive() override
    {
        SetButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
        m_pList->clear();
        for (const auto& [id, state] : m_info.m_pPlaces->States().GetMap())
            if (state->m_nCountryId == m_info.m_nCountryId)
                plat::InsertSorted(m_pList, state->m_strName, id);
        SelectId(m_pList, m_info.m_nStateId);
        m_pList->setFocus();
        return CNewCityPage::OnSetActive();
    }
    LRESULT OnWizardNext() override
    {
        const int id = SelectedId(m_pList);
        const CState* state = m_info.m_pPlaces->States().Lookup(id);
        if (!state)
            return -1;
        m_info.m_nStateId = id;
        return TakeOnlyZone(state->m_TimeZoneIds) ? IDD_NEWCITY_CITY : 0;
    }

private:
    QListWidget* m_pList = nullptr;
};

// Shown when the place does not have exactly one zone. Its text, caption and list all depend on
// the earlier choices, so BuildControls puts in "--" and OnSetActive writes the real texts on each
// visit.
class CTimeZonePage : public CNewCityPage {
public:
    explicit CTimeZonePage(CNewCityInfo& info) : CNewCityPage(info, "Select Timezone") {}

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        m_pText = AddText(t, 30, QStringLiteral("--"));
        m_pList = AddList(t, IDC_NEWCITY_ZONES_LABEL, QStringLiteral("--"), IDC_NEWCITY_ZONES, &m_pLabel);
        AddIcon(t);
    }
    BOOL OnSetActive() override
    {
        SetButtons(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
        m_pList->clear();
        const CState* state = State();
        const CCountry* country = Country();
        const bool byState = m_info.m_nStateId != 0;
        // A failed lookup gives an empty name, so the page can still be shown.
        const std::string place = byState ? (state ? state->m_strName : "") : (country ? country->m_strName : "");
        m_pText->setText(Q(FormatMessage(IDS_NEWCITY_ZONES_TEXT,
                                         plat::LoadString(byState ? IDS_NEWCITY_STATE : IDS_NEWCITY_COUNTRY))));
        m_pLabel->setText(Q(FormatMessage(IDS_NEWCITY_ZONES_LABEL, place)));
        // Ids the zone table does not know are left out, so the list can be shorter than Zones,
        // even empty.
        for (int32_t id : Zones())
            if (const CTimeZone* zone = m_info.m_pPlaces->TimeZones().Lookup(id))
                plat::InsertSorted(m_pList, zone->GetDisplayName(), id);
        SelectId(m_pList, m_info.m_nTimeZoneId);
        m_pList->setFocus();
        return CNewCityPage::OnSetActive();
    }
    LRESULT OnWizardNext() override
    {
        const int id = SelectedId(m_pList);
        // A city needs a zone: with none to choose the page stays.
        if (!m_info.m_pPlaces->TimeZones().Lookup(id))
            return -1;
        m_info.m_nTimeZoneId = id;
        return 0;
    }
    // Without a state the state page was never shown on the way here.
    LRESULT OnWizardBack() override { return m_info.m_nStateId ? 0 : IDD_NEWCITY_COUNTRY; }

private:
    QLabel* m_pText = nullptr;
    QLabel* m_pLabel = nullptr;
    QListWidget* m_pList = nullptr;
};

// Refreshes the read-only country and zone on each visit but leaves the typed name and coordinates
// alone, so they survive Back and Next. The name and position reach the record only through
// OnWizardFinish.
class CCityPage : public CNewCityPage {
public:
    explicit CCityPage(CNewCityInfo& info) : CNewCityPage(info, "Enter City Name and Position") {}

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        AddText(t, 41,
                QStringLiteral("Enter the name and geographic coordinates of the new city below. Click Back to edit "
                               "to change the country or timezone. Click Finish to add this new place to your list "
                               "of cities."));
        m_pCountryLabel = RightLabel(t, IDC_NEWCITY_COUNTRY_LABEL, 110, 53, 38, "Country:");
        m_pCountry = t.Add(IDC_NEWCITY_COUNTRY, 154, 49, 115, 14, new QLineEdit);
        m_pCountry->setReadOnly(true);
        RightLabel(t, -1, 104, 72, 44, "Timezone:");
        m_pZone = t.Add(IDC_NEWCITY_ZONE, 154, 68, 115, 14, new QLineEdit);
        m_pZone->setReadOnly(true);
        QLabel* nameLabel = RightLabel(t, -1, 116, 91, 32, "N&ame:");
        m_pName = t.Add(IDC_NEWCITY_NAME, 154, 87, 115, 14, new QLineEdit);
        m_pName->setMaxLength(kMaxNewCityName);
        nameLabel->setBuddy(m_pName);
        // North is the first button of its pair, but west is the first of the other. The negative
        // hemisphere therefore sits in different places, and OnWizardFinish names it by id for
        // each coordinate.
        AddCoordinate(t, 106, "&Latitude:", IDC_NEWCITY_LAT_DEG, IDC_NEWCITY_NORTH, "N", "&S", 115, 125);
        AddCoordinate(t, 141, "L&ongitude:", IDC_NEWCITY_LON_DEG, IDC_NEWCITY_WEST, "&W", "&E", 150, 160);
        AddIcon(t);
    }
    BOOL OnSetActive() override
    {
        SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
        const CCountry* country = Country();
        const std::string countryName = country ? country->m_strName : "";
        if (m_info.m_nStateId) {
            const CState* state = State();
            m_pCountryLabel->setText(QStringLiteral("State:"));
            m_pCountry->setText(Q((state ? state->m_strName : "") + " (" + countryName + ")"));
        } else {
            m_pCountryLabel->setText(QStringLiteral("Country:"));
            m_pCountry->setText(Q(countryName));
        }
        std::string zoneText;
        if (const CTimeZone* zone = m_info.m_pPlaces->TimeZones().Lookup(m_info.m_nTimeZoneId)) {
            // With standard name "A", daylight name "B" and display name "D" the field reads "A/B
            // (D)", or "A (D)" without daylight rules.
            zoneText = zone->m_strStandardName;
            if (zone->HasDaylightRules())
                zoneText += "/" + zone->m_strDaylightName;
            zoneText += " (" + zone->GetDisplayName() + ")";
        }
        m_pZone->setText(Q(zoneText));
        // A long text reads from its start (the zone's abbreviations), not
        // from where setting it left the cursor.
        m_pCountry->setCursorPosition(0);
        m_pZone->setCursorPosition(0);
        // North and east until the user picks: a choice stays after Back and Next.
        if (!Radio(IDC_NEWCITY_SOUTH)->isChecked())
            Radio(IDC_NEWCITY_NORTH)->setChecked(true);
        if (!Radio(IDC_NEWCITY_WEST)->isChecked())
            Radio(IDC_NEWCITY_EAST)->setChecked(true);
        m_pName->setFocus();
        return CNewCityPage::OnSetActive();
    }
    LRESULT OnWizardBack() override
    {
        // The counterpart of TakeOnlyZone: a place with one zone passed over the zone page on the
        // way here, so Back does too. With two or more zones, 0 leads to the zone page.
        if (Zones().size() < 2)
            return m_info.m_nStateId ? IDD_NEWCITY_STATE : IDD_NEWCITY_COUNTRY;
        return 0;
    }
    BOOL OnWizardFinish() override
    {
        // Form C joins a letter and its combining accent into one character, the form in which
        // code page 1252 holds accented letters. An "e" followed by U+0301 becomes "é" and passes
        // the comparison below.
        m_info.m_strName =
            m_pName->text().left(kMaxNewCityName).normalized(QString::NormalizationForm_C).toStdString();
        if (m_info.m_strName.empty())
            return Refuse(IDS_NEWCITY_NO_NAME, m_pName);
        // The user's file holds names in code page 1252: one it would give
        // back changed is refused rather than saved wrong.
        if (plat::Cp1252ToUtf8(plat::Utf8ToCp1252(m_info.m_strName)) != m_info.m_strName)
            return Refuse(IDS_NEWCITY_NAME_CHARACTERS, m_pName);
        double latitude = 0, longitude = 0;
        // The first coordinate refused ends the check, so the user gets one message at a time. The
        // record takes the position only after both have been read.
        if (!ReadField(IDC_NEWCITY_LAT_DEG, 90, IDS_NEWCITY_BAD_LATITUDE, IDC_NEWCITY_SOUTH, &latitude) ||
            !ReadField(IDC_NEWCITY_LON_DEG, 180, IDS_NEWCITY_BAD_LONGITUDE, IDC_NEWCITY_WEST, &longitude))
            return FALSE;
        m_info.m_dLatitude = latitude;
        m_info.m_dLongitude = longitude;
        return TRUE;
    }

private:
    static QLabel* RightLabel(plat::DialogTemplate& t, int id, int x, int y, int cx, const char* text)
    {
        auto* label = t.Add(id, x, y, cx, 8, new QLabel(QString::fromLatin1(text)));
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        return label;
    }
    // A group of degrees, minutes and seconds with its two hemispheres.
    static void AddCoordinate(plat::DialogTemplate& t, int top, const char* caption, int firstEdit, int firstRadio,
                              const char* radio1, const char* radio2, int radio1Top, int radio2Top)
    {
        t.Add(-1, 154, top, 115, 32, new QGroupBox(QString::fromLatin1(caption)));
        static const struct {
            const char* label;
            int labelX, editX, editWidth;
        } fields[] = {{"D", 160, 168, 20}, {"M", 191, 198, 16}, {"S", 216, 223, 16}};
        // The ids must be consecutive: firstEdit is degrees, + 1 minutes and + 2 seconds.
        // ReadField finds the fields by the same offsets, and the second radio button is likewise
        // firstRadio + 1.
        for (int i = 0; i < 3; ++i) {
            t.Add(-1, fields[i].labelX, top + 14, 7, 8, new QLabel(QString::fromLatin1(fields[i].label)));
            auto* edit = t.Add(firstEdit + i, fields[i].editX, top + 11, fields[i].editWidth, 14, new QLineEdit);
            edit->setMaxLength(3);
        }
        t.Add(firstRadio, 243, radio1Top, 25, 10, new QRadioButton(QString::fromLatin1(radio1)));
        t.Add(firstRadio + 1, 243, radio2Top, 25, 10, new QRadioButton(QString::fromLatin1(radio2)));
        t.NewGroup();
    }
    QRadioButton* Radio(int id) const { return GetDlgItemAs<QRadioButton>(id); }
    std::string Text(int id) const
    {
        const auto* edit = GetDlgItemAs<QLineEdit>(id);
        return edit ? edit->text().toStdString() : std::string();
    }
    BOOL Refuse(UINT message, QWidget* field)
    {
        plat::MessageBox(this, plat::LoadString(message), "Chronovista", MB_OK | MB_ICONERROR);
        // Comes after the message box, which holds the keyboard while it is open. With the text
        // selected, the next typing replaces it.
        field->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        return FALSE;
    }
    bool ReadField(int firstEdit, int limit, UINT limitMessage, int negativeRadio, double* value)
    {
        CoordinateField bad = CoordinateField::None;
        const UINT message = ReadCoordinate(Text(firstEdit), Text(firstEdit + 1), Text(firstEdit + 2), limit,
                                            limitMessage, Radio(negativeRadio)->isChecked(), value, &bad);
        if (message == 0)
            return true;
        // Turns the refused part into its field: bad minutes of the latitude put the keyboard on
        // IDC_NEWCITY_LAT_DEG + 1.
        const int offset = bad == CoordinateField::Minutes ? 1 : bad == CoordinateField::Seconds ? 2 : 0;
        Refuse(message, GetDlgItem(firstEdit + offset));
        return false;
    }

    QLabel* m_pCountryLabel = nullptr;
    QLineEdit* m_pCountry = nullptr;
    QLineEdit* m_pZone = nullptr;
    QLineEdit* m_pName = nullptr;
};

// An empty field is 0; otherwise blanks, an optional sign and digits, and
// nothing else: "4x" is no number.
bool ReadWholeNumber(const std::string& text, int* value)
{
    // " -5 " passes the blank, notes the minus, reads the 5 and accepts the trailing blank, giving
    // -5. A lone "-" fails because no digit follows.
    size_t pos = text.find_first_not_of(' ');
    if (pos == std::string::npos) {
        *value = 0;
        return true;
    }
    const bool minus = text[pos] == '-';
    if (text[pos] == '-' || text[pos] == '+')
        ++pos;
    const size_t digits = pos;
    long long n = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Keeps a long row of digits from overflowing: "12345678" stops growing at 1234567. That
        // is not the number typed, but it is far above 59, 90 and 180, so it is refused all the
        // same.
        if (n < 1000000)
            n = n * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == digits || text.find_first_not_of(' ', pos) != std::string::npos)
        return false;
    *value = static_cast<int>(minus ? -n : n);
    return true;
}

}  // namespace

// Gives 0 and the signed degrees in value, or the message id of the first part refused, in which
// case value is left untouched. 48, 51 and 30 make 48 + 0.85 + 0.00833, about 48.85833, negated
// when negative is set. The field pointer may be null, the value pointer may not.
UINT ReadCoordinate(const std::string& degrees, const std::string& minutes, const std::string& seconds, int limit,
                    UINT limitMessage, bool negative, double* value, CoordinateField* field)
{
    const struct {
        const std::string& text;
        int high;
        UINT message;
        // A double, so that n / part.unit keeps its fraction; in whole numbers 51 / 60 would be 0.
        double unit;
        CoordinateField which;
    } parts[] = {
        {degrees, limit, limitMessage, 1.0, CoordinateField::Degrees},
        {minutes, 59, IDS_NEWCITY_BAD_MINUTES, 60.0, CoordinateField::Minutes},
        {seconds, 59, IDS_NEWCITY_BAD_SECONDS, 3600.0, CoordinateField::Seconds},
    };
    double sum = 0;
    for (const auto& part : parts) {
        int n = 0;
        // Negative numbers are read but refused, because the sign comes from the hemisphere alone.
        if (!ReadWholeNumber(part.text, &n) || n < 0 || n > part.high) {
            if (field)
                *field = part.which;
            return part.message;
        }
        sum += n / part.unit;
    }
    // Each part can be within its range and the sum still too large: 90 degrees and 30 minutes
    // make 90.5, which is cut to 90.
    if (sum > limit)
        sum = limit;
    if (field)
        *field = CoordinateField::None;
    *value = negative ? -sum : sum;
    return 0;
}

// Gives 1 when the user finishes and 0 on cancelling or without a place store. After a 0 the
// record may hold answers from pages already passed, so it is complete only after a 1.
int RunNewCityAssistant(CNewCityInfo& info, QWidget* parent)
{
    if (!info.m_pPlaces)
        return 0;
    // The pages are declared before the wizard and so are destroyed after it; it never outlives
    // the pages it was given.
    CCountryPage country(info);
    CStatePage state(info);
    CTimeZonePage zone(info);
    CCityPage city(info);
    // Modal for the whole program, so the dialog that opened it cannot
    // start a second one or close meanwhile.
    CWizard wizard("New City Assistant", parent);
    // The order of these calls is the one a return value of 0 follows, and the ids are those the
    // pages return to jump.
    wizard.AddPage(&country, IDD_NEWCITY_COUNTRY);
    wizard.AddPage(&state, IDD_NEWCITY_STATE);
    wizard.AddPage(&zone, IDD_NEWCITY_TIMEZONE);
    wizard.AddPage(&city, IDD_NEWCITY_CITY);
    return wizard.DoModal() == IDOK ? 1 : 0;
}
