/*
 * Turns a registry script into keys and values, or takes them away again, in three passes.
 * `Tokenize` splits the text and fills in the replacements, `Parser` builds a tree of `ScriptKey`
 * under each root, and `RegisterKeys` or `UnregisterKeys` walks that tree recursively. The
 * registry is touched only after the whole script has parsed, so a malformed script changes
 * nothing. A registry error during the walk stops it at once, and what was done before it stays
 * done.
 */
#include "com/RegistryScript.h"

#include <cctype>
#include <optional>
#include <vector>

#include "com/HResult.h"
#include "com/Handles.h"

namespace rlu {
namespace {

// Script text is UTF-8 (the stored scripts are plain ASCII); the registry is written through its
// wide functions, so a module path of any language arrives unchanged.
bool Utf8FromWide(const std::wstring& text, std::string* out) {
  out->clear();
  // The conversion call treats a length of zero as an error, so an empty replacement has to
  // succeed here.
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  // WC_ERR_INVALID_CHARS makes an unpaired surrogate fail the conversion, and with it the script,
  // where it would otherwise be written as a replacement character.
  const int needed = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                           nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  out->assign(static_cast<size_t>(needed), '\0');
  return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out->data(),
                               needed, nullptr, nullptr) == needed;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
  if (needed > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), needed);
  return out;
}

// `quoted` outlives the quotes themselves: a quoted '{' or 'NoRemove' is plain text, while the
// same characters unquoted steer the parser.
struct Token {
  std::string text;
  bool quoted = false;
  bool is(const char* punct) const { return !quoted && text == punct; }
};

struct ScriptValue {
  std::string name;
  std::string text;
};

enum class KeyFlag { None, NoRemove, ForceRemove };

struct ScriptKey {
  KeyFlag flag = KeyFlag::None;
  std::string name;
  // Empty optional means the script gives no default value, so registering leaves that value
  // alone; an empty text is still written.
  std::optional<std::string> defaultText;
  std::vector<ScriptKey> children;
  std::vector<ScriptValue> values;
};

struct ScriptRoot {
  // Borrowed from the caller's roots table, so it is not closed here.
  HKEY key;
  std::vector<ScriptKey> keys;
};

// Replaces %NAME% from the table; %% stands for a single %. False for an unknown name.
bool Substitute(const std::string& raw, const ScriptReplacements& replacements, std::string* out) {
  out->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      *out += raw[i];
      continue;
    }
    const size_t end = raw.find('%', i + 1);
    // A percent sign without a partner fails the whole script; a literal one has to be doubled.
    if (end == std::string::npos) return false;
    const std::string name = raw.substr(i + 1, end - i - 1);
    if (name.empty()) {
      *out += '%';
    } else {
      const auto found = replacements.find(name);
      std::string text;
      if (found == replacements.end() || !Utf8FromWide(found->second, &text)) return false;
      *out += text;
    }
    // Continues behind the closing percent sign: for "%CLSID%" at 0, `end` is 6 and the name is
    // the 5 characters between. The inserted text is not scanned again, so a percent sign inside a
    // module path stays as it is.
    i = end;
  }
  return true;
}

// Words, 'quoted texts' ('' inside stands for one quote) and the punctuation { } =.
bool Tokenize(const std::string& text, const ScriptReplacements& replacements,
              std::vector<Token>* tokens) {
  size_t pos = 0;
  const auto isPunct = [](char c) { return c == '{' || c == '}' || c == '='; };
  for (;;) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) return true;
    Token token;
    std::string raw;
    if (isPunct(text[pos])) {
      token.text = std::string(1, text[pos++]);
      tokens->push_back(std::move(token));
      continue;
    }
    if (text[pos] == '\'') {
      token.quoted = true;
      for (++pos;; ++pos) {
        if (pos >= text.size()) return false;
        if (text[pos] == '\'') {
          // A doubled quote is looked for before the text is closed, so 'it''s' gives it's, while
          // '' followed by anything but a quote is an empty text.
          if (pos + 1 < text.size() && text[pos + 1] == '\'') {
            raw += '\'';
            ++pos;
            continue;
          }
          ++pos;
          break;
        }
        raw += text[pos];
      }
    } else {
      // Punctuation ends a word without any space, so "Name=s" gives three tokens. A quote in the
      // middle of a word does not start a quoted text.
      while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos])) &&
             !isPunct(text[pos])) {
        raw += text[pos++];
      }
    }
    // Replacing comes after the token's end is found, so spaces, quotes or braces in a replacement
    // cannot split a quoted text or end it early.
    if (!Substitute(raw, replacements, &token.text)) return false;
    tokens->push_back(std::move(token));
  }
}

// Recursive descent over the tokens, with `pos_` as the only state. Helpers move it forward only
// past tokens they accept, and a false from any of them ends the parse. The tokens and roots are
// held by reference and must outlive the parser.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, const ScriptRoots& roots)
      : tokens_(tokens), roots_(roots) {}

  bool parse(std::vector<ScriptRoot>* roots) {
    while (pos_ < tokens_.size()) {
      const auto found = tokens_[pos_].quoted ? roots_.end() : roots_.find(tokens_[pos_].text);
      if (found == roots_.end()) return false;
      ++pos_;
      ScriptRoot root{found->second, {}};
      // A null value list makes a `val` directly under a root a parse error.
      if (!expect("{") || !parseBody(&root.keys, nullptr)) return false;
      roots->push_back(std::move(root));
    }
    return true;
  }

 private:
  const Token* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
  bool expect(const char* punct) {
    if (!peek() || !peek()->is(punct)) return false;
    ++pos_;
    return true;
  }
  // A key or value name: any word or quoted text that is not punctuation.
  bool readName(std::string* name) {
    const Token* token = peek();
    if (!token || token->is("{") || token->is("}") || token->is("=")) return false;
    *name = token->text;
    ++pos_;
    return true;
  }
  // "s 'text'": the only value type the scripts use.
  bool readStringValue(std::string* text) {
    const Token* type = peek();
    if (!type || type->quoted || type->text != "s") return false;
    ++pos_;
    const Token* value = peek();
    if (!value || !value->quoted) return false;
    *text = value->text;
    ++pos_;
    return true;
  }

  // Keys and values up to the closing brace (the opening one is already read). `values` is
  // null at the root, which holds keys only.
  bool parseBody(std::vector<ScriptKey>* keys, std::vector<ScriptValue>* values) {
    for (;;) {
      const Token* token = peek();
      // Running out of tokens here means a closing brace is missing.
      if (!token) return false;
      if (token->is("}")) {
        ++pos_;
        return true;
      }
      // `val` and the two flags are keywords only when unquoted, so a key of that name can still
      // be written in quotes.
      if (!token->quoted && token->text == "val") {
        ++pos_;
        ScriptValue value;
        if (!values || !readName(&value.name) || !expect("=") || !readStringValue(&value.text)) {
          return false;
        }
        values->push_back(std::move(value));
        continue;
      }
      ScriptKey key;
      if (!token->quoted && (token->text == "NoRemove" || token->text == "ForceRemove")) {
        key.flag = token->text == "NoRemove" ? KeyFlag::NoRemove : KeyFlag::ForceRemove;
        ++pos_;
      }
      if (!readName(&key.name)) return false;
      // The default text and the braces are both optional, in this order: "CLSID" alone, "CLSID =
      // s 'x'" and "CLSID = s 'x' { }" are all complete keys.
      if (peek() && peek()->is("=")) {
        ++pos_;
        std::string text;
        if (!readStringValue(&text)) return false;
        key.defaultText = std::move(text);
      }
      if (peek() && peek()->is("{")) {
        ++pos_;
        if (!parseBody(&key.children, &key.values)) return false;
      }
      keys->push_back(std::move(key));
    }
  }

  const std::vector<Token>& tokens_;
  const ScriptRoots& roots_;
  size_t pos_ = 0;
};

// Registry functions return their error code directly and do not report it through GetLastError,
// so the last-error helpers do not fit here.
HRESULT FromStatus(LSTATUS status) {
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

// A null `name` writes the key's default value. The size is in bytes and counts the terminator, as
// REG_SZ expects: "both" takes (4 + 1) * 2 = 10.
HRESULT SetString(HKEY key, const std::string* name, const std::string& text) {
  const std::wstring wideName = name ? Wide(*name) : std::wstring();
  const std::wstring value = Wide(text);
  return FromStatus(::RegSetValueExW(key, name ? wideName.c_str() : nullptr, 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(value.c_str()),
                                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

HRESULT DeleteTree(HKEY parent, const std::string& name) {
  const std::wstring wideName = Wide(name);
  const LSTATUS status = ::RegDeleteTreeW(parent, wideName.c_str());
  // A key that is already gone counts as deleted, so a first registration with ForceRemove and a
  // repeated unregistration both succeed.
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  if (status != ERROR_SUCCESS) return FromStatus(status);
  // RegDeleteTree empties the key; the key itself still has to go.
  const LSTATUS removed = ::RegDeleteKeyW(parent, wideName.c_str());
  return removed == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(removed);
}

HRESULT RegisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    // Deleting has to come before the create call, which would otherwise open the old key with its
    // stale values and subkeys. NoRemove makes no difference when registering.
    if (key.flag == KeyFlag::ForceRemove) {
      RLU_RETURN_IF_FAILED(DeleteTree(parent, key.name));
    }
    UniqueRegKey opened;
    RLU_RETURN_IF_FAILED(
        FromStatus(::RegCreateKeyExW(parent, Wide(key.name).c_str(), 0, nullptr, 0,
                                     KEY_READ | KEY_WRITE, nullptr, opened.put(), nullptr)));
    if (key.defaultText) {
      RLU_RETURN_IF_FAILED(SetString(opened.get(), nullptr, *key.defaultText));
    }
    for (const ScriptValue& value : key.values) {
      RLU_RETURN_IF_FAILED(SetString(opened.get(), &value.name, value.text));
    }
    // `opened` is the parent of the children, so it stays open until the whole subtree is written.
    RLU_RETURN_IF_FAILED(RegisterKeys(opened.get(), key.children));
  }
  return S_OK;
}

HRESULT UnregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    // An unflagged key goes just like a ForceRemove one, with everything below it, including
    // entries the script never named. Only NoRemove protects a shared key such as CLSID; its own
    // values stay too.
    if (key.flag != KeyFlag::NoRemove) {
      RLU_RETURN_IF_FAILED(DeleteTree(parent, key.name));
      continue;
    }
    UniqueRegKey opened;
    const LSTATUS status =
        ::RegOpenKeyExW(parent, Wide(key.name).c_str(), 0, KEY_READ | KEY_WRITE, opened.put());
    // Without this key nothing below it can exist, so the walk goes on with the next sibling.
    if (status == ERROR_FILE_NOT_FOUND) continue;
    if (status != ERROR_SUCCESS) return FromStatus(status);
    RLU_RETURN_IF_FAILED(UnregisterKeys(opened.get(), key.children));
  }
  return S_OK;
}

}  // namespace

const ScriptRoots& StandardScriptRoots() {
  static const ScriptRoots roots = {
      {"HKCR", HKEY_CLASSES_ROOT},  {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKCU", HKEY_CURRENT_USER},  {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKLM", HKEY_LOCAL_MACHINE}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
  };
  return roots;
}

HRESULT RunRegistryScript(const std::string& script, ScriptMode mode,
                          const ScriptReplacements& replacements, const ScriptRoots& roots) {
  std::vector<Token> tokens;
  std::vector<ScriptRoot> parsed;
  // The parser reads the finished token list, so tokenizing must succeed first; `parsed` holds its
  // own copies of the names and texts.
  if (!Tokenize(script, replacements, &tokens) || !Parser(tokens, roots).parse(&parsed)) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  }
  for (const ScriptRoot& root : parsed) {
    RLU_RETURN_IF_FAILED(mode == ScriptMode::Register ? RegisterKeys(root.key, root.keys)
                                                      : UnregisterKeys(root.key, root.keys));
  }
  return S_OK;
}

}  // namespace rlu
