#include "EventFileAdvice.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel {
namespace {

using Kind = EventFile::ErrorContext::Kind;

constexpr std::string_view kAsciiOnly =
    " starts no token: outside comments and the ALGDATA text, an event file is ASCII";

// In capital hexadecimal digits, at least digits of them.
std::string Hex(std::uint32_t value, std::size_t digits) {
  std::string text;
  for (; value != 0 || text.size() < digits; value /= 16) {
    text.insert(text.begin(), "0123456789ABCDEF"[value % 16]);
  }
  return text;
}

// "byte 0xE9", "bytes 0xC3 0xA9".
std::string Bytes(std::string_view bytes) {
  std::string text = "byte";
  if (bytes.size() > 1) text += 's';
  for (char c : bytes) text += " 0x" + Hex(static_cast<unsigned char>(c), 2);
  return text;
}

// The length of the UTF-8 character at the start of bytes, which begins with a
// byte from 0x80 on, and its code point; nothing where the bytes are no such
// character, or where too few are at hand.
struct Utf8 {
  std::size_t length;
  std::uint32_t code;
};

std::optional<Utf8> Utf8At(std::string_view bytes) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned lead = byte(0);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The second byte's range rules out overlong forms, surrogates and codes
  // above U+10FFFF.
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (lead < 0xC2 || lead > 0xF4 || bytes.size() < length) return std::nullopt;
  if (byte(1) < low || byte(1) > high) return std::nullopt;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (byte(i) & 0x3F);
  }
  return Utf8{length, code};
}

// In double quotes, or in single ones for a double quote.
std::string Quoted(std::string_view text) {
  char quote = text == "\"" ? '\'' : '"';
  std::string quoted(1, quote);
  (quoted += text) += quote;
  return quoted;
}

// bytes begins with the character, which may be followed by others.
std::string IllegalCharacterHint(std::string_view bytes) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (bytes.starts_with("//") || bytes[0] == '#') {
    return Quoted(bytes.substr(0, bytes[0] == '#' ? 1 : 2)) +
           " begins no comment in an event file: comments are written (* ... *)";
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    return "a UTF-8 byte order mark (the " + Bytes(bytes.substr(0, 3)) +
           ") starts no token: save the file without it";
  }
  if (lead >= 0x80) {
    if (std::optional<Utf8> utf8 = Utf8At(bytes)) {
      return "the non-ASCII character U+" + Hex(utf8->code, 4) + " (the " +
             Bytes(bytes.substr(0, utf8->length)) + ")" + std::string(kAsciiOnly);
    }
    return "the non-ASCII " + Bytes(bytes.substr(0, 1)) + ", which begins no UTF-8 character," +
           std::string(kAsciiOnly);
  }
  if (lead < 0x20 || lead == 0x7F) {
    return "the control character 0x" + Hex(lead, 2) +
           " starts no token: only spaces, tabs, line feeds and carriage returns stand between "
           "tokens";
  }
  std::string hint = "the character ";
  hint += Quoted(bytes.substr(0, 1));
  return hint +
         " starts no token: a name begins with a letter, and the punctuation is , ; : ( ) [ ]";
}

// The words of the hint, and its code; no words where none helps.
struct HintText {
  Code code;
  std::string text;
};

HintText HintFor(Code code, const EventFile::ErrorContext& context) {
  switch (context.kind) {
    case Kind::Other: return {code, ""};
    // Most likely the author meant the text after that line for the section.
    case Kind::DeclarationsAfterAlgData:
      return {
          Code::AlgDataEndedEarly,
          "the blank line " + std::to_string(context.algDataEnd) +
              " ended the ALGDATA section, so what follows it is read as events; if it belongs to "
              "the section, remove that blank line"};
    case Kind::SecondAlgData:
      return {Code::SecondAlgData,
              "an event file has one ALGDATA section at most, after the IMPORT clauses and before "
              "the events: join the two sections"};
    case Kind::AlgDataAfterEvents:
      return {Code::AlgDataAfterEvents,
              "the ALGDATA section comes after the IMPORT clauses and before the events: move it "
              "above the first event"};
    case Kind::IllegalCharacter: return {code, IllegalCharacterHint(context.bytes)};
    case Kind::IdentifierTooLong:
      return {code, "an identifier has at most " + std::to_string(EventFile::kMaxIdentifier) +
                        " characters; this one has " + std::to_string(context.length)};
  }
  return {code, ""};
}

}  // namespace

std::optional<Diagnostic> ParseErrorHint(const Diagnostic& error,
                                         const EventFile::ErrorContext& context) {
  HintText hint = HintFor(error.code, context);
  if (hint.text.empty()) return std::nullopt;
  Diagnostic advice{error.file, error.range, Severity::Hint, hint.code, std::move(hint.text),
                    {},         {}};
  if (context.kind == Kind::DeclarationsAfterAlgData) {
    Range blank{{context.algDataEnd, 0}, {context.algDataEnd, 0}};
    advice.related.push_back({error.file, blank, "the blank line that ended the section"});
  }
  return advice;
}

Diagnostic IgnoredTailWarning(const EventFile& file) {
  const EventFile::IgnoredTail& tail = *file.ignoredTail;
  std::string_view text = file.Text();
  std::size_t lineStart = text.rfind('\n') + 1;  // 0 without a line feed
  auto column = static_cast<std::int64_t>(text.size() - lineStart) + 1;
  std::string message =
      "a NUL byte ends the event file here; " +
      (tail.bytes == 1 ? std::string("the 1 byte after it is ignored")
                       : "the " + std::to_string(tail.bytes) + " bytes after it are ignored");
  return {"",
          {{tail.line, column}, {tail.line, column + 1}},
          Severity::Warning,
          Code::NulByte,
          std::move(message),
          {},
          {}};
}

}  // namespace tessel
