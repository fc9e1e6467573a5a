/*
 * Offers two dependent lists, where the chosen category decides which codes appear. Each item
 * carries its number under kValueRole, so the names serve for display alone. OnInitDialog fills
 * the categories, then the codes, then selects the stored code; later a change of category refills
 * the codes through the signal. The choices reach m_Values in OnOK.
 */
#include "mapui/objectsheet/PPGFeatureCode.h"

#include <QListWidget>
#include <QSignalBlocker>

#include "mapengine/FeatureCodes.h"
#include "mapui/controls/PageControls.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr int kValueRole = Qt::UserRole;
constexpr int kLastCategory = 256;

// The first item whose value is the given one becomes the selection.
void SelectValue(QListWidget* list, int value)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(kValueRole).toInt() == value) {
            list->setCurrentRow(i);
            return;
        }
    }
}

void AddValue(QListWidget* list, const std::string& name, int value)
{
    auto* item = new QListWidgetItem(QString::fromStdString(name));
    item->setData(kValueRole, value);
    list->addItem(item);
}

}  // namespace

void CPPGFeatureCode::BuildControls(plat::DialogTemplate& t)
{
    m_CategoryList = t.Add(IDC_FEATURE_CATEGORY_LIST, 7, 16, 160, 47, new QListWidget);
    mapui::AddLabel(t, -1, 7, 7, 36, 8, "Category:");
    mapui::AddLabel(t, -1, 7, 66, 20, 8, "Code:");
    m_CodeList = t.Add(IDC_FEATURE_CODE_LIST, 7, 74, 160, 47, new QListWidget);
    QObject::connect(m_CategoryList, &QListWidget::currentRowChanged, this,
                     [this] { plat::Guarded([this] { FillCodeList(); }); });
}

BOOL CPPGFeatureCode::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    {
        // Selecting the category would otherwise fill the code list here and again below. The call
        // below stays necessary, since a category that matches no item sends no signal.
        const QSignalBlocker block(m_CategoryList);
        // Doubling gives 1, 2, 4 and so on up to 256; values without a name are left out.
        for (int bit = 1; bit <= kLastCategory; bit <<= 1) {
            std::string name;
            CFeatureCodeInfo::GetCategoryName(name, bit);
            if (!name.empty())
                AddValue(m_CategoryList, name, bit);
        }
        SelectValue(m_CategoryList, m_Values.category);
    }
    FillCodeList();
    SelectValue(m_CodeList, m_Values.code);
    return TRUE;
}

void CPPGFeatureCode::FillCodeList()
{
    m_CodeList->clear();
    const QListWidgetItem* selected = m_CategoryList->currentItem();
    // In Qt an item can be current without being selected. A stored category of 6, say, matches no
    // single bit, so nothing is selected and the first category's codes are shown.
    if (!selected || !selected->isSelected())
        selected = m_CategoryList->item(0);
    if (!selected)
        return;
    CFeatureCodeSet codes;
    codes.AddCategory(selected->data(kValueRole).toInt());
    for (uint16_t code : codes.m_Codes) {
        std::string name;
        CFeatureCodeInfo::GetCodeName(name, code);
        if (!name.empty())
            AddValue(m_CodeList, name, code);
    }
}

void CPPGFeatureCode::OnOK()
{
    if (const QListWidgetItem* item = m_CategoryList->currentItem(); item && item->isSelected())
        m_Values.category = item->data(kValueRole).toInt();
    if (const QListWidgetItem* item = m_CodeList->currentItem(); item && item->isSelected())
        m_Values.code = item->data(kValueRole).toInt();
    CPropertyPage::OnOK();
}
