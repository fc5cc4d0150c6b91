// The registry store: two tables in one SQLite file, keys (each with its parent) and their values.
#include "win/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win/kernel.h"
#include "win/profile.h"
#include "win/trace.h"

namespace {

// Roots are the keys with parent 0; their ids follow the predefined handles' low bits.
constexpr int64_t kNoParent = 0;
struct RootKey {
  uintptr_t handle;
  const char* name;
  bool readOnly;
};
constexpr RootKey kRoots[] = {
    {0x80000000, "HKEY_CLASSES_ROOT", false},  {0x80000001, "HKEY_CURRENT_USER", false},
    {0x80000002, "HKEY_LOCAL_MACHINE", true},  {0x80000003, "HKEY_USERS", false},
    {0x80000005, "HKEY_CURRENT_CONFIG", true}, {0x80000006, "HKEY_DYN_DATA", true},
};
int64_t RootId(uintptr_t handle) { return int64_t(handle - 0x80000000) + 1; }

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));";

// A handle's key. A key made by RegCreateKeyA is made at the handle's first use (its close at the latest),
// so that making a key and setting a value in it is one change of the store, not two.
struct OpenKey {
  int64_t id = 0;                    // the key; while names are pending, the key they are made under
  bool readOnly = false;
  std::vector<std::string> pending;  // names still to be made (or found) under id
};

// The names an enumeration walks through, read when it starts at index 0.
struct Listing {
  std::vector<std::string> names;
  bool loaded = false;
};

struct Store {
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> statements;
  std::map<uintptr_t, OpenKey> openKeys;
  std::map<uintptr_t, Listing> valueListings, keyListings;
  uintptr_t nextHandle = 0x1000;
};
Store store;

void CloseStore() {
  for (auto& [text, statement] : store.statements) sqlite3_finalize(statement);
  store.statements.clear();
  if (store.db) sqlite3_close(store.db);
  store.db = nullptr;
}

// Opens (making when missing) the store file with mode 0600; false with a trace when it cannot.
bool PrepareStoreFile(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash);
    // Only the folders up to the file's own are made, each private to the user.
    for (size_t at = folder.find('/', 1); ; at = folder.find('/', at + 1)) {
      mkdir(folder.substr(0, at).c_str(), 0700);
      if (at == std::string::npos) break;
    }
  }
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    Trace(TraceChannel::services, "registry store %s cannot be opened: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) fchmod(fd, 0600);
  close(fd);
  return true;
}

bool Execute(const char* sql) { return sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The open store, or nil (with a trace) when the file cannot be opened or is not a store.
sqlite3* Database() {
  if (store.db) return store.db;
  const std::string path = win::RegistryStorePath();
  if (!PrepareStoreFile(path)) return nullptr;
  if (sqlite3_open_v2(path.c_str(), &store.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Trace(TraceChannel::services, "registry store %s cannot be opened", path.c_str());
    CloseStore();
    return nullptr;
  }
  sqlite3_busy_timeout(store.db, 5000);
  std::string roots = "INSERT OR IGNORE INTO registry_keys(id, parent, name) VALUES";
  for (const RootKey& root : kRoots)
    roots += std::string(&root == kRoots ? " (" : ", (") + std::to_string(RootId(root.handle)) + ", 0, '" + root.name + "')";
  // The write-ahead log lets a reader and a writer work at once; a killed writer's half-made transaction
  // is simply not in it.
  // Small pages: a change writes a few short rows, and each commit writes every page it touched.
  if (!Execute("PRAGMA page_size=1024") || !Execute("PRAGMA journal_mode=WAL") || !Execute("PRAGMA synchronous=NORMAL") || !Execute(kSchema) ||
      !Execute(roots.c_str())) {
    Trace(TraceChannel::services, "registry store %s is not readable: %s", path.c_str(), sqlite3_errmsg(store.db));
    CloseStore();
    return nullptr;
  }
  return store.db;
}

LONG StoreError() {
  const int code = store.db ? sqlite3_errcode(store.db) : SQLITE_CANTOPEN;
  if (store.db) Trace(TraceChannel::services, "registry store error: %s", sqlite3_errmsg(store.db));
  return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? ERROR_REGISTRY_CORRUPT : ERROR_REGISTRY_IO_FAILED;
}

// A prepared statement, kept for the store's life; reset and cleared of its bindings.
sqlite3_stmt* Statement(const char* sql) {
  auto found = store.statements.find(sql);
  if (found != store.statements.end()) {
    sqlite3_reset(found->second);
    sqlite3_clear_bindings(found->second);
    return found->second;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(store.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) return nullptr;
  store.statements[sql] = statement;
  return statement;
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Runs a statement that returns nothing; SQLITE_DONE when it went through.
int Run(sqlite3_stmt* statement) {
  const int status = sqlite3_step(statement);
  sqlite3_reset(statement);
  return status;
}

// Several reads that see one state of the store (and take its lock once).
class ReadTransaction {
 public:
  ReadTransaction() : open_(Run(Statement("BEGIN")) == SQLITE_DONE) {}
  ~ReadTransaction() {
    if (open_) Run(Statement("COMMIT"));
  }

 private:
  bool open_;
};

// One change, all of it or nothing.
class Transaction {
 public:
  Transaction() : open_(Run(Statement("BEGIN IMMEDIATE")) == SQLITE_DONE) {}
  ~Transaction() {
    if (open_) Run(Statement("ROLLBACK"));
  }
  bool Open() const { return open_; }
  bool Commit() {
    if (!open_) return false;
    open_ = false;
    if (Run(Statement("COMMIT")) == SQLITE_DONE) return true;
    Run(Statement("ROLLBACK"));
    return false;
  }

 private:
  bool open_;
};

const RootKey* FindRoot(HKEY key) {
  for (const RootKey& root : kRoots)
    if (uintptr_t(key) == root.handle) return &root;
  return nullptr;
}

// The key a handle stands for, its pending names not yet made; nil for a handle that is not open.
OpenKey* Find(HKEY key) {
  static OpenKey root;
  if (const RootKey* r = FindRoot(key)) {
    root = OpenKey{RootId(r->handle), r->readOnly, {}};
    return &root;
  }
  auto found = store.openKeys.find(uintptr_t(key));
  return found == store.openKeys.end() ? nullptr : &found->second;
}

bool KeyExists(int64_t id) {
  sqlite3_stmt* s = Statement("SELECT 1 FROM registry_keys WHERE id = ?");
  if (!s) return false;
  sqlite3_bind_int64(s, 1, id);
  const bool found = sqlite3_step(s) == SQLITE_ROW;
  sqlite3_reset(s);
  return found;
}

// The path's names, blanks between backslashes skipped; false for a name too long to be a key's.
bool SplitKeyPath(LPCSTR path, std::vector<std::string>* names) {
  names->clear();
  if (!path) return true;
  for (const char* p = path; *p;) {
    const char* end = std::strchr(p, '\\');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    if (length > kMaxKeyNameLength) return false;
    if (length) names->emplace_back(p, length);
    p += length + (end ? 1 : 0);
  }
  return true;
}

// The child's id, or 0 when it does not exist (-1 on a store error).
int64_t FindChild(int64_t parent, const std::string& name) {
  sqlite3_stmt* s = Statement("SELECT id FROM registry_keys WHERE parent = ? AND name = ?");
  if (!s) return -1;
  sqlite3_bind_int64(s, 1, parent);
  BindText(s, 2, name);
  const int status = sqlite3_step(s);
  const int64_t id = status == SQLITE_ROW ? sqlite3_column_int64(s, 0) : status == SQLITE_DONE ? 0 : -1;
  sqlite3_reset(s);
  return id;
}

// Walks down from `id`; ERROR_SUCCESS with the last key's id, or the reason it could not.
LONG WalkPath(int64_t id, const std::vector<std::string>& names, int64_t* found) {
  for (const std::string& name : names) {
    id = FindChild(id, name);
    if (id < 0) return StoreError();
    if (id == 0) return ERROR_FILE_NOT_FOUND;
  }
  *found = id;
  return ERROR_SUCCESS;
}

// Finds or makes the names under `id`, inside the caller's transaction.
LONG MakePath(int64_t id, const std::vector<std::string>& names, int64_t* made) {
  if (!KeyExists(id)) return ERROR_KEY_DELETED;
  for (const std::string& name : names) {
    int64_t child = FindChild(id, name);
    if (child == 0) {
      sqlite3_stmt* s = Statement("INSERT INTO registry_keys(parent, name) VALUES(?, ?)");
      if (!s) return StoreError();
      sqlite3_bind_int64(s, 1, id);
      BindText(s, 2, name);
      if (Run(s) != SQLITE_DONE) return StoreError();
      child = sqlite3_last_insert_rowid(store.db);
    }
    if (child < 0) return StoreError();
    id = child;
  }
  *made = id;
  return ERROR_SUCCESS;
}

// Makes a handle's pending names, in a transaction of their own.
LONG MakePending(OpenKey* key) {
  if (key->pending.empty()) return ERROR_SUCCESS;
  Transaction change;
  if (!change.Open()) return StoreError();
  int64_t id = 0;
  if (LONG status = MakePath(key->id, key->pending, &id)) return status;
  if (!change.Commit()) return StoreError();
  key->id = id;
  key->pending.clear();
  return ERROR_SUCCESS;
}

// The key a handle stands for, made now when it was pending; ERROR_SUCCESS or the reason there is none.
LONG Use(HKEY handle, OpenKey** key) {
  if (!Database()) return StoreError();
  *key = Find(handle);
  if (!*key) return ERROR_INVALID_HANDLE;
  return MakePending(*key);
}

HKEY NewHandle(const OpenKey& key) {
  const uintptr_t handle = store.nextHandle;
  store.nextHandle += 4;
  store.openKeys[handle] = key;
  return reinterpret_cast<HKEY>(handle);
}

LONG OpenOrCreate(HKEY key, LPCSTR subKey, PHKEY result, bool create, bool seeding = false) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  OpenKey* parent = nullptr;
  if (LONG status = Use(key, &parent)) return status;
  std::vector<std::string> names;
  if (!SplitKeyPath(subKey, &names)) return ERROR_INVALID_PARAMETER;
  if (create && (!parent->readOnly || seeding)) {
    *result = NewHandle(OpenKey{parent->id, parent->readOnly, names});
    return ERROR_SUCCESS;
  }
  int64_t id = 0;
  LONG status;
  {
    // One read of the store for the whole walk.
    ReadTransaction read;
    if (!FindRoot(key) && !KeyExists(parent->id)) return ERROR_KEY_DELETED;
    status = WalkPath(parent->id, names, &id);
  }
  // Nothing is made under a read-only root.
  if (status == ERROR_FILE_NOT_FOUND && create) return ERROR_ACCESS_DENIED;
  if (status != ERROR_SUCCESS) return status;
  *result = NewHandle(OpenKey{id, parent->readOnly, {}});
  return ERROR_SUCCESS;
}

// The value's type and bytes; ERROR_FILE_NOT_FOUND when the key has no such value.
LONG ReadValue(int64_t key, const std::string& name, DWORD* type, std::string* data) {
  sqlite3_stmt* s = Statement("SELECT type, data FROM registry_values WHERE key = ? AND name = ?");
  if (!s) return StoreError();
  sqlite3_bind_int64(s, 1, key);
  BindText(s, 2, name);
  const int status = sqlite3_step(s);
  if (status == SQLITE_ROW) {
    *type = DWORD(sqlite3_column_int64(s, 0));
    const void* bytes = sqlite3_column_blob(s, 1);
    data->assign(static_cast<const char*>(bytes ? bytes : ""), size_t(sqlite3_column_bytes(s, 1)));
  }
  sqlite3_reset(s);
  if (status == SQLITE_ROW) return ERROR_SUCCESS;
  return status == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : StoreError();
}

// Copies the bytes into the caller's buffer as the Windows calls do: the size is always reported, and
// ERROR_MORE_DATA leaves the buffer alone.
LONG GiveData(const std::string& bytes, LPBYTE data, LPDWORD dataSize) {
  if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  const DWORD room = *dataSize;
  *dataSize = DWORD(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (bytes.size() > room) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// The names under a key for an enumeration; read again when it starts over at index 0.
LONG List(HKEY handle, int64_t id, DWORD index, bool values, const std::vector<std::string>** names) {
  Listing& listing = (values ? store.valueListings : store.keyListings)[uintptr_t(handle)];
  if (index == 0 || !listing.loaded) {
    sqlite3_stmt* s = Statement(values ? "SELECT name FROM registry_values WHERE key = ? ORDER BY rowid"
                                       : "SELECT name FROM registry_keys WHERE parent = ? ORDER BY name");
    if (!s) return StoreError();
    sqlite3_bind_int64(s, 1, id);
    listing.names.clear();
    int status;
    while ((status = sqlite3_step(s)) == SQLITE_ROW)
      listing.names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                 size_t(sqlite3_column_bytes(s, 0)));
    sqlite3_reset(s);
    if (status != SQLITE_DONE) return StoreError();
    listing.loaded = true;
  }
  *names = &listing.names;
  return ERROR_SUCCESS;
}

LONG SetValue(HKEY key, LPCSTR valueName, DWORD type, const BYTE* data, DWORD dataSize, bool seeding) {
  if (!Database()) return StoreError();
  OpenKey* open = Find(key);
  if (!open) return ERROR_INVALID_HANDLE;
  if (open->readOnly && !seeding) return ERROR_ACCESS_DENIED;
  const std::string name = valueName ? valueName : "";
  if (name.size() > kMaxValueNameLength || (dataSize && !data)) return ERROR_INVALID_PARAMETER;
  // The key's pending names are made in the same change as the value.
  Transaction change;
  if (!change.Open()) return StoreError();
  int64_t id = open->id;
  if (!open->pending.empty())
    if (LONG status = MakePath(open->id, open->pending, &id)) return status;
  // A value set again keeps the case of its name and its place in the enumeration; a key deleted since
  // the handle was opened takes no value.
  sqlite3_stmt* s = Statement(
      "INSERT INTO registry_values(key, name, type, data) SELECT ?1, ?2, ?3, ?4 "
      "WHERE EXISTS(SELECT 1 FROM registry_keys WHERE id = ?1) "
      "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!s) return StoreError();
  sqlite3_bind_int64(s, 1, id);
  BindText(s, 2, name);
  sqlite3_bind_int64(s, 3, type);
  sqlite3_bind_blob(s, 4, dataSize ? static_cast<const void*>(data) : "", int(dataSize), SQLITE_TRANSIENT);
  if (Run(s) != SQLITE_DONE) return StoreError();
  if (sqlite3_changes(store.db) == 0) return ERROR_KEY_DELETED;
  if (!change.Commit()) return StoreError();
  open->id = id;
  open->pending.clear();
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) { return OpenOrCreate(key, subKey, result, false); }
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) { return OpenOrCreate(key, subKey, result, true); }

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize) {
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  OpenKey* open = nullptr;
  if (LONG status = Use(key, &open)) return status;
  const std::vector<std::string>* names = nullptr;
  if (LONG status = List(key, open->id, index, true, &names)) return status;
  if (index >= names->size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = (*names)[index];
  if (found.size() + 1 > *nameLength) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameLength = DWORD(found.size());
  if (!type && !data && !dataSize) return ERROR_SUCCESS;
  DWORD valueType = 0;
  std::string bytes;
  if (LONG status = ReadValue(open->id, found, &valueType, &bytes)) return status;
  if (type) *type = valueType;
  return GiveData(bytes, data, dataSize);
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  if (!name) return ERROR_INVALID_PARAMETER;
  OpenKey* open = nullptr;
  if (LONG status = Use(key, &open)) return status;
  const std::vector<std::string>* names = nullptr;
  if (LONG status = List(key, open->id, index, false, &names)) return status;
  if (index >= names->size()) return ERROR_NO_MORE_ITEMS;
  const std::string& found = (*names)[index];
  if (found.size() + 1 > nameSize) return ERROR_MORE_DATA;
  std::memcpy(name, found.c_str(), found.size() + 1);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  OpenKey* open = nullptr;
  if (LONG status = Use(key, &open)) return status;
  DWORD valueType = 0;
  std::string bytes;
  if (LONG status = ReadValue(open->id, valueName ? valueName : "", &valueType, &bytes)) return status;
  if (type) *type = valueType;
  return GiveData(bytes, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return SetValue(key, valueName, type, data, dataSize, false);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  OpenKey* open = nullptr;
  if (LONG status = Use(key, &open)) return status;
  if (open->readOnly) return ERROR_ACCESS_DENIED;
  sqlite3_stmt* s = Statement("DELETE FROM registry_values WHERE key = ? AND name = ?");
  if (!s) return StoreError();
  sqlite3_bind_int64(s, 1, open->id);
  BindText(s, 2, valueName ? valueName : "");
  if (Run(s) != SQLITE_DONE) return StoreError();
  return sqlite3_changes(store.db) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  OpenKey* open = nullptr;
  if (LONG status = Use(key, &open)) return status;
  std::vector<std::string> names;
  if (!SplitKeyPath(subKey, &names) || names.empty()) return ERROR_INVALID_PARAMETER;
  if (open->readOnly) return ERROR_ACCESS_DENIED;
  Transaction change;
  if (!change.Open()) return StoreError();
  int64_t id = 0;
  if (LONG status = WalkPath(open->id, names, &id)) return status;
  sqlite3_stmt* children = Statement("SELECT 1 FROM registry_keys WHERE parent = ? LIMIT 1");
  if (!children) return StoreError();
  sqlite3_bind_int64(children, 1, id);
  const int status = sqlite3_step(children);
  sqlite3_reset(children);
  if (status == SQLITE_ROW) return ERROR_ACCESS_DENIED;
  if (status != SQLITE_DONE) return StoreError();
  sqlite3_stmt* values = Statement("DELETE FROM registry_values WHERE key = ?");
  sqlite3_stmt* self = Statement("DELETE FROM registry_keys WHERE id = ?");
  if (!values || !self) return StoreError();
  sqlite3_bind_int64(values, 1, id);
  sqlite3_bind_int64(self, 1, id);
  if (Run(values) != SQLITE_DONE || Run(self) != SQLITE_DONE || !change.Commit()) return StoreError();
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  if (FindRoot(key)) return ERROR_SUCCESS;
  auto found = store.openKeys.find(uintptr_t(key));
  if (found == store.openKeys.end()) return ERROR_INVALID_HANDLE;
  // A key made and closed unused is made now.
  LONG status = ERROR_SUCCESS;
  if (!found->second.pending.empty()) status = Database() ? MakePending(&found->second) : StoreError();
  store.openKeys.erase(found);
  store.valueListings.erase(uintptr_t(key));
  store.keyListings.erase(uintptr_t(key));
  return status;
}

namespace win {

std::string RegistryStorePath() {
  if (const char* chosen = std::getenv("TEMBREL_REGISTRY"); chosen && *chosen) return chosen;
  char configured[4096] = "";
  GetPrivateProfileStringA("REGISTRY", "Store", "", configured, sizeof configured, ProgramSettingsFile().c_str());
  if (configured[0] == '/') return configured;
  if (configured[0]) return ProgramFolder() + configured;
  return ConfigurationFolder() + "/registry.db";
}

LONG SeedRegistryValue(HKEY root, LPCSTR subKey, LPCSTR valueName, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (LONG status = OpenOrCreate(root, subKey, &key, true, true)) return status;
  const LONG status = SetValue(key, valueName, type, static_cast<const BYTE*>(data), size, true);
  RegCloseKey(key);
  return status;
}

int OpenRegistryKeyCount() { return int(store.openKeys.size()); }

void ResetRegistry() {
  CloseStore();
  store = Store{};
}

}  // namespace win
