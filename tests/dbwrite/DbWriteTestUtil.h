// Shared set-up of the row-writing tests: the registry holds the dialect
// helpers, date parsers and writers, and a table structure is built in one
// call.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/RttiUtil.h"
#include "db/ClassInit.h"
#include "dbwrite/ClassInit.h"
#include "engine/TableStruct.h"
#include "values/ClassInit.h"

namespace lw::test {

inline void RegisterWriteTestClasses() {
    RegisterValuesClasses();
    RegisterDBClasses();
    RegisterDBWriteClasses();
}

struct FieldSpec {
    FieldSpec(std::string n, TFieldType t = ftUnknown, std::string db = "", std::string df = "", std::string ni = "")
        : name(std::move(n)), type(t), dbType(std::move(db)), dateFormat(std::move(df)), nullIf(std::move(ni)) {}
    std::string name;
    TFieldType type = ftUnknown;
    std::string dbType;
    std::string dateFormat;
    std::string nullIf;
};

// A structure of the database type with the fields written in this order.
inline void FillStruct(TTableStruct& t, const std::string& dbType, const std::string& schema, const std::string& table,
                       const std::vector<FieldSpec>& fields, const std::string& loadType = "Append",
                       const std::string& key = "") {
    t.Clear();
    t.SetDBType(dbType);
    t.Schema = schema;
    t.Table = table;
    t.LoadType = loadType;
    t.UpdateKey = key;
    for (const auto& f : fields) {
        t.SelectedFields.push_back(f.name);
        t.TableFields.push_back(f.name);
        if (f.type != ftUnknown) t.FieldTypes[f.name] = f.type;
        if (!f.dbType.empty()) t.DBTypes.SetValue(f.name, f.dbType);
        if (!f.dateFormat.empty()) t.DateFormats.SetValue(f.name, f.dateFormat);
        if (!f.nullIf.empty()) t.NullIfs.SetValue(f.name, f.nullIf);
    }
}

}  // namespace lw::test
