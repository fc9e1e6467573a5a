/*
 * Lets the user pick a face, style and size, with effects and a colour on request, and hands the
 * choice back as a LOGFONTA. BuildControls makes and fills the controls and joins three of the
 * boxes to their open lists; OnInitDialog then loads the record into them. While the dialog is
 * open the controls hold the choice, and ControlsFont turns them back into a record, both for the
 * sample and for the result. OnOK checks the entries before it writes m_lf and m_crColor, so a
 * refused entry changes neither.
 */
#include "platform/ui/dialogs/fontdialog.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/base/cnum.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messagebox.h"

const COLORREF CFontDialog::kBasicColors[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

namespace {

// Paired by position with kBasicColors: entry i names colour i, so the two arrays must change
// together.
const char* const kColorNames[16] = {"Black", "Maroon", "Green", "Olive",  "Navy", "Purple", "Teal",    "Gray",
                                     "Silver", "Red",   "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
// The position encodes the style: 1 adds italic and 2 adds bold, so index 3 is Bold Italic.
// OnInitDialog and ControlsFont both count on this order.
const char* const kStyleNames[4] = {"Regular", "Italic", "Bold", "Bold Italic"};
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

QIcon Swatch(COLORREF color)
{
    QPixmap pixmap(24, 12);
    pixmap.fill(plat::ToQColor(color));
    return QIcon(pixmap);
}

// The edit part of a box whose list is always shown beside it: it has no
// drop-down of its own.
class OpenListCombo : public QComboBox {
public:
    void showPopup() override {}

protected:
    // Only the edit shows, framed, over the whole box.
    void paintEvent(QPaintEvent*) override {}
    void resizeEvent(QResizeEvent* e) override
    {
        QComboBox::resizeEvent(e);
        FitEdit();
    }
    void showEvent(QShowEvent* e) override
    {
        QComboBox::showEvent(e);
        FitEdit();
    }

private:
    // The base class lays the edit out with room for a drop-down arrow, so it is stretched over
    // the whole box again after a resize or show. A box that is not editable has no line edit and
    // is left alone.
    void FitEdit()
    {
        if (QLineEdit* edit = lineEdit()) {
            edit->setFrame(true);
            edit->setGeometry(rect());
        }
    }
};

// Shows the box's items in the open list and keeps the two in step: a
// click in the list takes the item, and typing in the box picks the first
// item that starts with the text, leaving the text as typed.
void OpenList(QComboBox* box, QListView* list)
{
    // Sharing the model makes a row number mean the same in the box and the list. It is set before
    // the connections below because setModel gives the view a new selection model.
    list->setModel(box->model());
    list->setCurrentIndex(box->model()->index(box->currentIndex(), 0));
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    // True while one side updates the other, so that the signal this causes is ignored instead of
    // being sent back. The handlers share it by pointer because it must outlive this call.
    auto typing = std::make_shared<bool>(false);
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, box,
                     [box, typing](const QModelIndex& index) {
                         if (*typing || !index.isValid())
                             return;
                         *typing = true;
                         box->setCurrentIndex(index.row());
                         // The box's text may differ from its item after typing.
                         if (box->isEditable())
                             box->setEditText(box->itemText(index.row()));
                         *typing = false;
                     });
    QObject::connect(box, &QComboBox::currentIndexChanged, list, [box, list, typing](int row) {
        if (*typing)
            return;
        const QModelIndex index = box->model()->index(row, 0);
        list->setCurrentIndex(index);
        list->scrollTo(index);
    });
    // A read-only edit, like that of the style box, takes no typing and needs no prefix search. It
    // must already be read-only when OpenList is called.
    if (!box->lineEdit() || box->lineEdit()->isReadOnly())
        return;
    QObject::connect(box, &QComboBox::editTextChanged, list, [box, list, typing](const QString& text) {
        if (text.isEmpty())
            return;
        // The first match in list order wins: among the sizes, "1" marks 10 and "7" marks 72,
        // while "13" matches none and falls through to clearing the mark.
        for (int row = 0; row < box->count(); ++row) {
            if (box->itemText(row).startsWith(text, Qt::CaseInsensitive)) {
                *typing = true;
                const QModelIndex index = box->model()->index(row, 0);
                list->setCurrentIndex(index);
                list->scrollTo(index, QAbstractItemView::PositionAtTop);
                *typing = false;
                return;
            }
        }
        // No item starts so: none is marked.
        *typing = true;
        list->setCurrentIndex(QModelIndex());
        list->clearSelection();
        *typing = false;
    });
}

void ShowFontMessage(QWidget* owner, const std::string& text)
{
    plat::MessageBox(owner, text, "Font", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// The record is copied, so initial need not outlive this call.
CFontDialog::CFontDialog(const LOGFONTA* initial, DWORD flags, QWidget* parent)
    : CDialog(263, 177, "Font", parent), m_dwFlags(flags)
{
    if (initial)
        m_lf = *initial;
}

CFontDialog::~CFontDialog() = default;


void CFontDialog::BuildControls(plat::DialogTemplate& t)
{
    // Face, style and size are each an edit box over a list kept open, as a
    // font chooser shows them; the lists fill the dialog's upper half.
    t.Add(1088, 7, 7, 98, 9, new QLabel(QStringLiteral("&Font:")));
    m_pFace = t.Add(IDC_FONT_FACE, 7, 16, 98, 13, new OpenListCombo);
    m_pFace->setEditable(true);
    m_pFace->setInsertPolicy(QComboBox::NoInsert);
    auto* faceList = t.Add(IDC_FONT_FACE_LIST, 7, 29, 98, 64, new QListView);
    t.Add(1089, 110, 7, 74, 9, new QLabel(QStringLiteral("Font st&yle:")));
    m_pStyle = t.Add(IDC_FONT_STYLE, 110, 16, 74, 13, new OpenListCombo);
    m_pStyle->setEditable(true);
    m_pStyle->lineEdit()->setReadOnly(true);
    auto* styleList = t.Add(IDC_FONT_STYLE_LIST, 110, 29, 74, 64, new QListView);
    auto* sizeLabel = t.Add(1090, 189, 7, 26, 9, new QLabel(QStringLiteral("&Size:")));
    m_pSize = t.Add(IDC_FONT_SIZE, 189, 16, 26, 13, new OpenListCombo);
    m_pSize->setEditable(true);
    m_pSize->setInsertPolicy(QComboBox::NoInsert);
    auto* sizeList = t.Add(IDC_FONT_SIZE_LIST, 189, 29, 26, 64, new QListView);
    t.Add(IDOK, 220, 16, 38, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 220, 33, 38, 14, new QPushButton(QStringLiteral("Cancel")));
    auto* effects = t.Add(1072, 7, 97, 98, 72, new QGroupBox(QStringLiteral("Effects")));
    auto* strike = t.Add(IDC_FONT_STRIKEOUT, 13, 110, 49, 10, new QCheckBox(QStringLiteral("Stri&keout")));
    auto* under = t.Add(IDC_FONT_UNDERLINE, 13, 123, 51, 10, new QCheckBox(QStringLiteral("&Underline")));
    auto* colorLabel = t.Add(1091, 13, 136, 30, 9, new QLabel(QStringLiteral("&Color:")));
    m_pColor = t.Add(IDC_FONT_COLOR, 13, 146, 82, 14, new QComboBox);
    t.Add(1073, 110, 97, 148, 43, new QGroupBox(QStringLiteral("Sample")));
    m_pSample = t.Add(IDC_FONT_SAMPLE, 118, 108, 132, 28, new QLabel(QStringLiteral("AaBbYyZz")));
    m_pSample->setAlignment(Qt::AlignCenter);
    // Group boxes sit behind the controls they frame.
    effects->lower();
    t.Item(1073)->lower();
    qobject_cast<QLabel*>(t.Item(1088))->setBuddy(m_pFace);
    qobject_cast<QLabel*>(t.Item(1089))->setBuddy(m_pStyle);
    sizeLabel->setBuddy(m_pSize);
    colorLabel->setBuddy(m_pColor);

    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (!(m_dwFlags & CF_TTONLY) || QFontDatabase::isScalable(family))
            m_pFace->addItem(family);
    for (const char* style : kStyleNames)
        m_pStyle->addItem(QString::fromLatin1(style));
    for (int size : kSizes)
        m_pSize->addItem(QString::number(size));
    for (int i = 0; i < 16; ++i)
        m_pColor->addItem(Swatch(kBasicColors[i]), QString::fromLatin1(kColorNames[i]),
                          QVariant::fromValue<uint>(kBasicColors[i]));

    // Hidden effect controls still exist, so the code that loads and reads them needs no null
    // checks.
    const bool effectsShown = (m_dwFlags & CF_EFFECTS) != 0;
    for (QWidget* w : {static_cast<QWidget*>(effects), static_cast<QWidget*>(strike), static_cast<QWidget*>(under),
                       static_cast<QWidget*>(colorLabel), static_cast<QWidget*>(m_pColor)})
        w->setVisible(effectsShown);
    // The size controls are shown or hidden here, once, so HideSizeBox must be called before the
    // controls are built.
    sizeLabel->setVisible(m_bSizeShown);
    m_pSize->setVisible(m_bSizeShown);
    sizeList->setVisible(m_bSizeShown);
    OpenList(m_pFace, faceList);
    OpenList(m_pStyle, styleList);
    OpenList(m_pSize, sizeList);

    // Connected after the boxes are filled, so adding items does not redraw the sample. The size
    // box is left out because the sample is drawn at a fixed height.
    const auto changed = [this] { UpdateSample(); };
    connect(m_pFace, &QComboBox::currentTextChanged, this, changed);
    connect(m_pStyle, &QComboBox::currentIndexChanged, this, changed);
    connect(m_pColor, &QComboBox::currentIndexChanged, this, changed);
    connect(strike, &QCheckBox::toggled, this, changed);
    connect(under, &QCheckBox::toggled, this, changed);
}

BOOL CFontDialog::OnInitDialog()
{
    // Setting the index and then the text would signal the face more than once. The box stays
    // silent until the record is loaded and then reports once, through the explicit emit below.
    QSignalBlocker quietFace(m_pFace);
    const std::string face = plat::FaceName(m_lf);
    // MatchFixedString ignores case, so "arial" finds "Arial". The text is then set to the
    // record's own spelling, which also keeps a face the list does not have.
    const int found = m_pFace->findText(QString::fromStdString(face), Qt::MatchFixedString);
    if (found >= 0)
        m_pFace->setCurrentIndex(found);
    m_pFace->setEditText(QString::fromStdString(face));
    // Weights from FW_SEMIBOLD (600) up count as bold: 700 with italic gives 2 + 1 = 3, Bold
    // Italic.
    m_pStyle->setCurrentIndex((m_lf.lfWeight >= FW_SEMIBOLD ? 2 : 0) + (m_lf.lfItalic ? 1 : 0));
    // Either sign of lfHeight is taken as a pixel size at 96 pixels per inch: -16 gives 16 * 720 /
    // 96 = 120 tenths and the text "12". A height of 0 leaves the box empty.
    const int pixels = m_lf.lfHeight < 0 ? -m_lf.lfHeight : m_lf.lfHeight;
    m_nPointTenths = MulDiv(pixels, 720, 96);
    m_pSize->setEditText(pixels == 0 ? QString() : QString::number(MulDiv(pixels, 72, 96)));
    GetDlgItemAs<QCheckBox>(IDC_FONT_STRIKEOUT)->setChecked(m_lf.lfStrikeOut != 0);
    GetDlgItemAs<QCheckBox>(IDC_FONT_UNDERLINE)->setChecked(m_lf.lfUnderline != 0);
    SelectColor(m_crColor);
    UpdateSample();
    // The face's open list marks the face shown (none for a face it lacks).
    quietFace.unblock();
    emit m_pFace->editTextChanged(m_pFace->currentText());
    return TRUE;
}

void CFontDialog::SelectFace(const std::string& face) { m_pFace->setEditText(QString::fromStdString(face)); }

void CFontDialog::SelectStyle(int index) { m_pStyle->setCurrentIndex(index); }

void CFontDialog::SelectSize(const std::string& points) { m_pSize->setEditText(QString::fromStdString(points)); }

void CFontDialog::SelectColor(COLORREF color)
{
    int index = m_pColor->findData(QVariant::fromValue<uint>(color));
    if (index < 0) {
        // Keep a colour that is none of the sixteen as the last entry.
        const int custom = m_pColor->findText(QStringLiteral("Custom"));
        // The previous custom entry is removed first, so there is at most one and it comes after
        // the sixteen, at index 16.
        if (custom >= 0)
            m_pColor->removeItem(custom);
        m_pColor->addItem(Swatch(color), QStringLiteral("Custom"), QVariant::fromValue<uint>(color));
        index = m_pColor->count() - 1;
    }
    m_pColor->setCurrentIndex(index);
}

// Accepts a face that is in the list, in any case, or one that MapFaceName turns into a different,
// installed family. A mapping to the application's own font is not taken as proof that the face
// exists.
bool CFontDialog::FaceExists(const QString& face) const
{
    if (face.isEmpty())
        return false;
    if (m_pFace->findText(face, Qt::MatchFixedString) >= 0)
        return true;
    const QString mapped = plat::MapFaceName(face.toStdString());
    return mapped.compare(face, Qt::CaseInsensitive) != 0 && mapped != QApplication::font().family() &&
           QFontDatabase::hasFamily(mapped);
}

// Starts from m_lf, so fields without a control here keep the values the caller passed in.
LOGFONTA CFontDialog::ControlsFont(int tenths) const
{
    LOGFONTA lf = m_lf;
    plat::SetFaceName(lf, m_pFace->currentText().trimmed().toStdString());
    const int style = m_pStyle->currentIndex() < 0 ? 0 : m_pStyle->currentIndex();
    // Only two weights come out: a record that came in at 600 shows as Bold and leaves as FW_BOLD
    // (700). A style box with no selection counts as Regular.
    lf.lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style & 1) ? 1 : 0;
    if (m_dwFlags & CF_EFFECTS) {
        lf.lfStrikeOut = GetDlgItemAs<QCheckBox>(IDC_FONT_STRIKEOUT)->isChecked() ? 1 : 0;
        lf.lfUnderline = GetDlgItemAs<QCheckBox>(IDC_FONT_UNDERLINE)->isChecked() ? 1 : 0;
    }
    // Zero tenths means "keep the record's height", which is how UpdateSample calls this. A hidden
    // size box keeps it too.
    if (m_bSizeShown && tenths > 0)
        lf.lfHeight = plat::PointTenthsToHeight(tenths);
    return lf;
}

void CFontDialog::UpdateSample()
{
    if (!m_pSample)
        return;
    LOGFONTA lf = ControlsFont(0);
    // A negative height asks for a character height, here 16 pixels, so the sample stays the same
    // size whatever point size is chosen.
    lf.lfHeight = -16;
    m_pSample->setFont(plat::ToQFont(lf));
    QPalette palette = m_pSample->palette();
    palette.setColor(QPalette::WindowText, plat::ToQColor(m_pColor->currentData().toUInt()));
    m_pSample->setPalette(palette);
}

void CFontDialog::OnOK()
{
    // A refused entry keeps the dialog open with that box's text selected.
    const auto refuse = [this](QComboBox* box, const char* text) {
        ShowFontMessage(this, text);
        box->setFocus(Qt::OtherFocusReason);
        box->lineEdit()->selectAll();
    };
    const QString face = m_pFace->currentText().trimmed();
    // Without CF_FORCEFONTEXIST any name that is not blank is accepted, installed or not.
    if (face.isEmpty() || ((m_dwFlags & CF_FORCEFONTEXIST) && !FaceExists(face)))
        return refuse(m_pFace, "There is no font with that name.\nChoose a font from the list of fonts.");
    // With the size box hidden, the value OnInitDialog worked out from the record stands.
    int tenths = m_nPointTenths;
    if (m_bSizeShown) {
        double points = 0;
        if (!plat::ParseDialogDouble(m_pSize->currentText().toStdString(), points))
            return refuse(m_pSize, "Size must be a number.");
        if (points < 1 || points > 1638)
            return refuse(m_pSize, "Size must be between 1 and 1638 points.");
        // Adding a half before truncating rounds to the nearest tenth: "10.5" gives 105.5 and so
        // 105, "9.96" gives 100.1 and so 100.
        tenths = TruncToInt(points * 10 + 0.5);
    }
    m_lf = ControlsFont(tenths);
    m_nPointTenths = tenths;
    // Without CF_EFFECTS the user never saw the colour box, so the caller's colour is kept.
    if (m_dwFlags & CF_EFFECTS)
        m_crColor = m_pColor->currentData().toUInt();
    EndDialog(IDOK);
}
