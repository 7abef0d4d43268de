// The field map: one grid row per source column with "Include", "File
// Column", "Table Field", "Date/Number Format" and "NULLIF". The controller
// keeps the grid, the source options' column selection and the destination
// options' written fields in step, maps columns to fields automatically when
// the source or the table changes, and checks the map before the target page
// is left.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/FieldMapRules.h"

namespace lw {

class TDestOptions;
class TFieldMapUIPackage;
class TSourceOptions;
class TTableDestOptions;

class TFieldMapView : public TDataConvertView {
public:
    explicit TFieldMapView(TFieldMapUIPackage& package);
    int RowCount() const;
    // Adds or removes rows at the end; new rows are included, NULLIF "NULL".
    void SetRowCount(int n);
    bool IsIncluded(int row) const;
    void SetIncluded(int row, bool included);
    QString GetFileColumn(int row) const;
    void SetFileColumn(int row, const QString& name);
    virtual QString GetTableField(int row) const;
    virtual void SetTableField(int row, const QString& name);
    QString GetFormat(int row) const;
    void SetFormat(int row, const QString& format);
    QString GetNullIf(int row) const;
    void SetNullIf(int row, const QString& text);
    // Table field none, format and NULLIF empty.
    void ClearRow(int row);
    // Table field = name, NULLIF = "NULL".
    void MapRow(int row, const QString& name);
    void SetFormatChoices(const QStringList& choices);
    void SetTableFieldChoices(const QStringList& choices);
    int SelectedRow() const;
    void SelectRow(int row);
    bool IsMapping() const;
    std::vector<int> IncludedRows() const;
    std::vector<TFieldMapRow> Rows() const;
    void FocusGrid();

    // Called when the user picks a table field in a row.
    std::function<void(int row, const QString& field)> OnTableFieldChosen;

private:
    void BuildRow(int row);
    TFieldMapUIPackage& p_;
    QStringList tableFields_;
    QStringList formatChoices_;
};

class TFieldMapController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TFieldMapController"; }
    void SetSourceOptions(TSourceOptions* source) { source_ = source; }
    virtual void SetDestOptions(TDestOptions* dest) { dest_ = dest; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
    bool Validate() override;

    virtual QString FormatForRow(const QString& field, int row) const;
    virtual void RefreshRows();
    virtual void RefreshTableFields() {}
    virtual void SourceChanged();
    virtual void DestChanged();
    // Maps every row by name, by name with separators made "_", then by
    // position (see AutoMapFields).
    void AutoMap();
    TFieldMapView* MapView() const { return static_cast<TFieldMapView*>(View()); }

protected:
    virtual std::string UpdateKey() const { return {}; }
    TSourceOptions* source_ = nullptr;
    TDestOptions* dest_ = nullptr;
};

class TTableFieldMapController : public TFieldMapController {
public:
    const char* ClassName() const override { return "TTableFieldMapController"; }
    void SetDestOptions(TDestOptions* dest) override;
    void InitUI() override;
    QString FormatForRow(const QString& field, int row) const override;
    void RefreshTableFields() override;

protected:
    std::string UpdateKey() const override;

private:
    TTableDestOptions* table_ = nullptr;
};

}  // namespace lw
