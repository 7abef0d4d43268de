/*
 * Fills the table structure from the database: the declared types come from the dictionary, and
 * the field names and driver types from an empty query of the same table, both while the
 * connection is held.
 */
#include "db/DBTableStruct.h"

#include "base/Error.h"
#include "base/Log.h"
#include "db/DBConnection.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/DBQuery.h"

namespace lw {

void TDBTableStruct::SetDBObjectFactory(TDBObjectFactory* factory) {
    factory_ = factory;
    if (factory_) SetDBType(NormalizeDBType(factory_->GetDBType()));
}

void TDBTableStruct::FillStruct() {
    if (!factory_) throw Error("TDBTableStruct.FillStruct: no database object factory.");
    auto& log = TLog::Global();
    log.Info("TDBTableStruct.FillStruct, DBType: " + DBType());
    // The lists are emptied first, so a failure below leaves them empty rather than holding an
    // earlier table's fields.
    TableFields.clear();
    SelectedFields.clear();
    FieldTypes.clear();
    TDBDictionary* dictionary = factory_->GetDBDictionary();
    TConnectionUse use = factory_->Use("table structure");
    DBTypes = dictionary->GetDBFieldTypes(Schema, Table);
    log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + Schema + "." + Table);
    std::string sql = dictionary->GetSelectSql(Schema, Table) + " where 1=0";
    TDBQuery q(use.Get());
    q.SetSQL(sql);
    try {
        q.Open();
    } catch (const DatabaseError& e) {
        // Only SQLSTATE 55P03, a lock not available, is rewritten with the table's qualified name;
        // other errors pass through unchanged.
        if (e.SqlState != "55P03") throw;
        throw DatabaseError(LockTimeoutMessage(*use, dictionary->GetQualifiedName(Schema, Table),
                                               e.what()),
                            e.SqlState, e.NativeCode);
    }
    for (size_t i = 0; i < q.FieldCount(); ++i) {
        const TDBField& f = q.Field(i);
        TableFields.push_back(f.FieldName());
        SelectedFields.push_back(f.FieldName());
        FieldTypes[f.FieldName()] = f.DataType();
    }
    log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

}  // namespace lw
