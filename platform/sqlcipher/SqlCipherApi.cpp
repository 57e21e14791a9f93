/*
 * Loads the SQLCipher library once and hands out a table of its functions. The first call of api
 * runs load, which opens the library and fills the slots of Api one after another through resolve.
 * The outcome, good or bad, stays in one static Loaded that later calls share. The driver reaches
 * SQLCipher through this table, and a null answer from api means that no function may be called.
 */
#include "SqlCipherApi.h"

#include <dlfcn.h>

#include <mutex>

namespace velmor {
namespace sqlcipher {

namespace {

struct Loaded
{
    // Zeroed at the start, so a member of Api that load does not resolve stays null. A new member
    // needs its own resolve line in load.
    Api api{};
    bool ok = false;
    QString error;
};

// F is deduced from the slot, and the cast cannot check that the name belongs to that type: name
// and slot must be kept in step by hand.
template<class F>
bool resolve(void *handle, const char *name, F &slot, QString &error)
{
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot)
        error = QStringLiteral("libsqlcipher lacks %1").arg(QString::fromLatin1(name));
    return slot != nullptr;
}

Loaded load()
{
    Loaded l;
    // RTLD_DEEPBIND: the library's own calls bind to its own definitions first.
    // AddressSanitizer refuses it; there the library keeps RTLD_LOCAL only.
    int flags = RTLD_NOW | RTLD_LOCAL;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    flags |= RTLD_DEEPBIND;
#endif
    void *handle = dlopen("libsqlcipher.so.0", flags);
    if (!handle) {
        // dlerror reports the latest failure and clears it, so it is read before any other dl
        // call.
        l.error = QStringLiteral("cannot load libsqlcipher.so.0: %1").arg(QString::fromLocal8Bit(dlerror()));
        return l;
    }
    Api &a = l.api;
    QString &e = l.error;
    // The && chain stops at the first missing function, so the error names that one and the slots
    // after it stay null.
    l.ok = resolve(handle, "sqlite3_open_v2", a.open_v2, e) && resolve(handle, "sqlite3_close_v2", a.close_v2, e)
        && resolve(handle, "sqlite3_key_v2", a.key_v2, e) && resolve(handle, "sqlite3_errmsg", a.errmsg, e)
        && resolve(handle, "sqlite3_errcode", a.errcode, e) && resolve(handle, "sqlite3_errstr", a.errstr, e)
        && resolve(handle, "sqlite3_exec", a.exec, e) && resolve(handle, "sqlite3_free", a.free, e)
        && resolve(handle, "sqlite3_prepare_v2", a.prepare_v2, e)
        && resolve(handle, "sqlite3_finalize", a.finalize, e) && resolve(handle, "sqlite3_reset", a.reset, e)
        && resolve(handle, "sqlite3_clear_bindings", a.clear_bindings, e)
        && resolve(handle, "sqlite3_step", a.step, e)
        && resolve(handle, "sqlite3_bind_parameter_count", a.bind_parameter_count, e)
        && resolve(handle, "sqlite3_bind_parameter_index", a.bind_parameter_index, e)
        && resolve(handle, "sqlite3_bind_text", a.bind_text, e)
        && resolve(handle, "sqlite3_bind_blob", a.bind_blob, e)
        && resolve(handle, "sqlite3_bind_double", a.bind_double, e)
        && resolve(handle, "sqlite3_bind_int", a.bind_int, e)
        && resolve(handle, "sqlite3_bind_int64", a.bind_int64, e)
        && resolve(handle, "sqlite3_bind_null", a.bind_null, e)
        && resolve(handle, "sqlite3_column_count", a.column_count, e)
        && resolve(handle, "sqlite3_column_name", a.column_name, e)
        && resolve(handle, "sqlite3_column_type", a.column_type, e)
        && resolve(handle, "sqlite3_column_text", a.column_text, e)
        && resolve(handle, "sqlite3_column_blob", a.column_blob, e)
        && resolve(handle, "sqlite3_column_bytes", a.column_bytes, e)
        && resolve(handle, "sqlite3_column_int", a.column_int, e)
        && resolve(handle, "sqlite3_column_int64", a.column_int64, e)
        && resolve(handle, "sqlite3_column_double", a.column_double, e)
        && resolve(handle, "sqlite3_changes", a.changes, e)
        && resolve(handle, "sqlite3_last_insert_rowid", a.last_insert_rowid, e)
        && resolve(handle, "sqlite3_libversion", a.libversion, e);
    // The handle stays open for the life of the process: its functions are in use until exit.
    return l;
}

} // namespace

const Api *api(QString *error)
{
    // The language runs this initialization once even when threads race here. A failure is
    // remembered too: a library installed later is seen after a restart.
    static const Loaded loaded = load();
    if (!loaded.ok) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.api;
}

} // namespace sqlcipher
} // namespace velmor
