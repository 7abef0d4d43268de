// The conversion objects of one database side: the writer (and the date
// parser) of the side's database type, bound to the side's connection. The
// type is read from the connection each time, so a logon that switched the
// provider (DB2 to SQLite) gets the SQLite writer.
#pragma once

#include <memory>
#include <string>

namespace lw {

class TDBConnection;
class TDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory {
public:
    explicit TDBConvertObjectFactory(TDBConnection* connection = nullptr) : connection_(connection) {}
    virtual ~TDBConvertObjectFactory() = default;

    void SetConnection(TDBConnection* connection) { connection_ = connection; }
    TDBConnection* Connection() const { return connection_; }
    // The normalised provider name of the connection ("DB2", "Sqlite").
    std::string DBType() const;

    // The class type + "Writer", which must be a database writer ("Cast
    // Error: ..." otherwise), bound to the connection.
    virtual std::unique_ptr<TDBWriter> CreateWriter();
    // The class type + "DateFormatParser".
    virtual std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& type);

private:
    TDBConnection* connection_ = nullptr;
};

}  // namespace lw
