#include "db/ClassInit.h"

#include "base/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/LogonOption.h"
#include "db/SqliteDateFormatParser.h"
#include "db/TableCreator.h"

namespace lw {

// DB2, the product's destination, first; then the embedded SQLite
// destination; then the PostgreSQL server. The order does not matter to the
// lookups.
void RegisterDBClasses() {
    TRttiUtil::RegisterClass<TDB2DBHelper>();
    TRttiUtil::RegisterClass<TDB2DBDictionary>();
    TRttiUtil::RegisterClass<TDB2DBLogonOption>();
    TRttiUtil::RegisterClass<TDB2TableCreator>();

    TRttiUtil::RegisterClass<TSqliteDBHelper>();
    TRttiUtil::RegisterClass<TSqliteDBDictionary>();
    TRttiUtil::RegisterClass<TSqliteDBLogonOption>();
    TRttiUtil::RegisterClass<TSqliteTableCreator>();
    TRttiUtil::RegisterClass<TSqliteDateFormatParser>();

    TRttiUtil::RegisterClass<TPostgresDBHelper>();
    TRttiUtil::RegisterClass<TPostgresDBDictionary>();
    TRttiUtil::RegisterClass<TPostgresDBLogonOption>();
    TRttiUtil::RegisterClass<TPostgresTableCreator>();
    TRttiUtil::RegisterClass<TPostgresDateFormatParser>();
}

}  // namespace lw
