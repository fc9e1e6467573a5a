// "Choose Bitmap Symbol": a picture symbol of one of three types, a cell of
// the built-in symbol strip, an external bitmap file, or an icon of an icon
// file, with a preview of the choice.
//
//   CBitmapSymbolDialog dlg(this);
//   dlg.m_nTypeRadio = site.m_nPictureKind;  dlg.m_nStripCell = site.m_nPictureCell;  ...
//   if (dlg.DoModal() == IDOK) take dlg.m_nTypeRadio, m_nStripCell, m_strIconFile, ...
#pragma once

#include <memory>
#include <string>

#include "mapengine/draw/TmxDIB.h"
#include "platform/base/files.h"
#include "platform/ui/dialogs/dialog.h"

class CBitmapStripListBox;
class CDC;
class CDialogPaintArea;
class CIconListBox;

constexpr int IDC_BITMAP_TYPE_INTERNAL = 1107;
constexpr int IDC_BITMAP_TYPE_EXTERNAL = 1108;
constexpr int IDC_BITMAP_TYPE_ICON = 1109;
constexpr int IDC_BITMAP_PREVIEW = 1114;
constexpr int IDC_BITMAP_CHOOSE_LABEL = 152;
constexpr int IDC_BITMAP_STRIP = 1130;
constexpr int IDC_BITMAP_BROWSE = 1121;
constexpr int IDC_BITMAP_FILE_NAME = 1064;
constexpr int IDC_ICON_BROWSE = 1120;
constexpr int IDC_ICON_FILE_NAME = 1112;
constexpr int IDC_ICON_SIZE_LABEL = 1123;
constexpr int IDC_ICON_SMALL = 1115;
constexpr int IDC_ICON_LARGE = 1116;
constexpr int IDC_ICON_CHOOSE_LABEL = 1131;
constexpr int IDC_ICON_LIST = 1118;

// The built-in strip of site symbols: 11 x 11 cells keyed in magenta.
constexpr int kSiteStripBitmap = 119;

class CBitmapSymbolDialog : public CDialog {
public:
    explicit CBitmapSymbolDialog(QWidget* parent = nullptr);
    ~CBitmapSymbolDialog() override;

    int m_nSizeRadio = -1;
    int m_nTypeRadio = -1;
    std::string m_strIconFile;
    std::string m_strBitmapFile;
    int m_nIconIndex = 0;
    int m_nStripCell = 0;

    BOOL OnInitDialog() override;

    // Opens the bitmap file and reads its image; a file that cannot be
    // opened or read is reported and leaves no image.
    void OpenBitmapFile(const std::string& path);
    const CTmxDIB* Image() const { return m_pImage.get(); }
    // Enables the controls of the checked type and redraws the preview.
    void EnableByType();
    void OnBrowseIcon();
    void OnBrowseBitmap();
    void RedrawPreview();
    void PaintPreview(CDC& dc);

    CBitmapStripListBox* StripList() const { return m_pStrip; }
    CIconListBox* IconList() const { return m_pIcons; }
    CDialogPaintArea* PreviewArea() const { return m_pArea; }
    // The preview area in the dialog's client pixels.
    RECT PreviewRect() const;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int CheckedType() const;

    CFile m_File;
    std::unique_ptr<CTmxDIB> m_pImage;
    CBitmapStripListBox* m_pStrip = nullptr;
    CIconListBox* m_pIcons = nullptr;
    CDialogPaintArea* m_pArea = nullptr;
};
