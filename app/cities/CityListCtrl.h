// The city selection dialog's list: one row per city with its name, zone
// abbreviation, local date and local time, sorted by any column, a second
// click on the same column reversing the order.
#pragma once

#include <string>

#include <QTreeWidget>

#include "platform/base/wintypes.h"

class CCity;
class CTimePoint;

class CCityListCtrl : public QTreeWidget {
public:
    CCityListCtrl();

    // Four left-aligned columns, "City" twice as wide as the others, over
    // the width less a vertical scroll bar.
    void SetUpColumns();
    // Widens the zone, date and time columns that their texts or captions
    // do not fit (a long short-date form would be cut off), taking the room
    // from "City" while its own texts still fit.
    void FitColumnsToTexts();
    // The width the column needs to show its caption and every text whole.
    int NeededWidth(int column) const;
    // The texts of a city's row, made as the row is.
    struct RowTexts {
        std::string name;
        std::string zone;
        std::string date;
        std::string time;
    };
    // Inserts a row for the city with those texts at the row; gives the row
    // it took.
    int InsertCity(int row, CCity* city, const RowTexts& texts);
    // Sorts by the column; the rows keep their selection.
    void Sort(BOOL ascending, int column = 0);
    // The first selected row and its city; -1 and null when none is.
    int GetSelectedCity(CCity** city) const;
    CCity* CityAt(int row) const;
    // The row of the city, -1 when it is not listed.
    int FindCity(const CCity* city) const;
    // A click on a column header.
    void OnColumnClick(int column);

    // -1, 0 or 1. Column 0: the names, byte by byte; 1: the abbreviations
    // of the two cities' zones at utc (none is empty); 2 and 3: the local
    // times of their site times. Any other column: 0.
    static int CompareCities(const CCity* a, const CCity* b, int column, const CTimePoint& utc);

    // The column of the last ascending sort, -1 after a descending one.
    int m_nSortColumn = 0;
};
