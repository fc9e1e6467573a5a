// One snapshot of an engine's view for the Back/Forward history.
#pragma once

#include <string>

#include <QImage>

#include "mapengine/GeoRect.h"
#include "platform/base/archive.h"
#include "platform/base/wintypes.h"

class CMESettingsObject : public CObject {
    DECLARE_SERIAL(CMESettingsObject)

public:
    CMESettingsObject() = default;

    // The image is not part of the record.
    void Serialize(CArchive& ar) override;

    CGeoRect m_Extent;
    CGeoRect m_HomeExtent;
    double m_dScaleX = 0.0;
    double m_dScaleY = 0.0;
    int32_t m_nViewOption = 1;
    std::string m_strProjection;
    uint32_t m_dwFlags = 0;
    double m_dProjSizeX = 0.0;
    double m_dProjSizeY = 0.0;
    double m_dProjOriginX = 0.0;
    double m_dProjOriginY = 0.0;
    QImage m_Image;
};
