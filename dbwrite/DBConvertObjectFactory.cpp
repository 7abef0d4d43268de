/*
 * Builds the conversion objects of one database side by name through the class registry: the
 * writer class is the connection's normalised provider name plus "Writer", created and then bound
 * to that connection, and the date parser class is a given type plus "DateFormatParser".
 */
#include "dbwrite/DBConvertObjectFactory.h"

#include "base/Error.h"
#include "base/RttiUtil.h"
#include "db/DBConnection.h"
#include "dbwrite/DBWriter.h"
#include "values/DateFormatParser.h"

namespace lw {

std::string TDBConvertObjectFactory::DBType() const {
    return connection_ ? NormalizeDBType(connection_->ProviderName()) : std::string();
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::CreateWriter() {
    if (!connection_) throw Error("TDBConvertObjectFactory.CreateWriter: there is no destination connection.");
    auto writer = TRttiUtil::CreateInstanceAs<TDBWriter>(DBClassName(DBType(), "Writer"));
    writer->SetConnection(connection_);
    return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& type) {
    return TRttiUtil::CreateInstanceAs<TDateFormatParser>(DBClassName(type, "DateFormatParser"));
}

}  // namespace lw
