/*
 * Checks, cuts and converts text byte by byte. One table of lead bytes decides what counts as
 * UTF-8, and validation, tail detection and cutting all rest on it. The UTF-16 decoder pairs bytes
 * into units and units into code points, carrying an unfinished byte or surrogate between calls,
 * so Finish has to follow the last Decode. Its output goes through the same UTF-8 encoder that
 * handles replacement characters.
 */
#include "Unicode.h"

#include <algorithm>

namespace {

// What a byte starting a sequence allows: the sequence's length (0 for a byte
// that starts none) and the range of its second byte, which rules out the
// overlong forms, the surrogates and code points above U+10FFFF.
struct Lead {
  std::size_t length;
  unsigned char low;
  unsigned char high;
};

// 0xC0 and 0xC1 could only spell code points below 0x80, so they start nothing, like the
// continuation bytes before them. After 0xE0 the second byte begins at 0xA0, as E0 9F BF would be
// U+07FF, which fits two bytes; after 0xED it stops at 0x9F, as ED A0 80 would be U+D800.
Lead LeadOf(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte < 0xC2) return {0, 0, 0};
  if (byte < 0xE0) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte < 0xF0) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte < 0xF4) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// Returns true when the bytes of text after its lead byte, however many
// there are, may follow that lead.
bool FollowsLead(const Lead& lead, std::string_view text) {
  for (std::size_t at = 1; at < text.size(); ++at) {
    const unsigned char byte = ByteAt(text, at);
    const bool fits = at == 1 ? lead.low <= byte && byte <= lead.high
                              : 0x80 <= byte && byte <= 0xBF;
    if (!fits) return false;
  }
  return true;
}

}  // namespace

std::size_t CharacterAt(std::string_view text, std::size_t at) {
  const Lead lead = LeadOf(ByteAt(text, at));
  // The length test must come first: substr clips at the end of text, and FollowsLead accepts a
  // clipped sequence.
  if (lead.length == 0 || text.size() - at < lead.length ||
      !FollowsLead(lead, text.substr(at, lead.length))) {
    return 0;
  }
  return lead.length;
}

bool IsUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII needs no lead rules, and most names are mostly ASCII.
    if (ByteAt(text, at) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = CharacterAt(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::size_t IncompleteUtf8Tail(std::string_view text) {
  // The longest sequence has four bytes, so an unfinished one has at most three.
  const std::size_t reach = std::min<std::size_t>(3, text.size());
  for (std::size_t back = 1; back <= reach; ++back) {
    const std::size_t at = text.size() - back;
    const unsigned char byte = ByteAt(text, at);
    if (0x80 <= byte && byte <= 0xBF) continue;
    const Lead lead = LeadOf(byte);
    // For a tail E2 82, back is 2 and the lead wants 3, so the result is 2; with E2 82 AC, back is
    // 3 and the result 0.
    const bool incomplete =
        lead.length > back && FollowsLead(lead, text.substr(at));
    return incomplete ? back : 0;
  }
  return 0;
}

std::size_t CutBeforeSplitCharacter(std::string_view head,
                                    std::string_view next) {
  const std::size_t begun = IncompleteUtf8Tail(head);
  if (begun == 0) return head.size();
  const std::size_t keep = head.size() - begun;
  const Lead lead = LeadOf(ByteAt(head, keep));
  const std::size_t missing = lead.length - begun;
  // Too few bytes to prove that the character is completed, so head stays whole.
  if (next.size() < missing) return head.size();
  char character[4];
  head.copy(character, begun, keep);
  next.copy(character + begun, missing);
  const bool completed =
      FollowsLead(lead, std::string_view(character, lead.length));
  // The earlier bytes are checked too, so that head in another encoding doesn't lose bytes that
  // merely look like a lead.
  return completed && IsUtf8(head.substr(0, keep)) ? keep : head.size();
}

std::size_t CutBeforeSplitDoubleByte(std::string_view head,
                                     LeadByteTest isLeadByte) {
  // The scan can't start from the end: a second byte may have a lead's value. If 0x81 is a lead,
  // 81 81 is kept whole, but 81 81 81 is cut to 2.
  std::size_t at = 0;
  while (at < head.size()) {
    if (!isLeadByte(ByteAt(head, at))) {
      ++at;
    } else if (at + 1 == head.size()) {
      return at;
    } else {
      at += 2;
    }
  }
  return head.size();
}

void Utf16Decoder::Decode(std::string_view bytes, std::string& text) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (!holdsByte_) {
      heldByte_ = byte;
      holdsByte_ = true;
      continue;
    }
    holdsByte_ = false;
    const unsigned high = bigEndian_ ? heldByte_ : byte;
    const unsigned low = bigEndian_ ? byte : heldByte_;
    Take(static_cast<char16_t>((high << 8) | low), text);
  }
}

void Utf16Decoder::Finish(std::string& text) {
  // Both can wait at once, a high surrogate and then an odd byte, and each gives its own U+FFFD.
  if (highSurrogate_ != 0) AppendUtf8(text, kReplacementCharacter);
  if (holdsByte_) AppendUtf8(text, kReplacementCharacter);
  highSurrogate_ = 0;
  holdsByte_ = false;
}

void Utf16Decoder::Take(char16_t unit, std::string& text) {
  if (highSurrogate_ != 0) {
    const char16_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (IsLowSurrogate(unit)) {
      AppendUtf8(text, CombineSurrogates(high, unit));
      return;
    }
    // The unit that broke the pair is still handled below: D83D 0041 gives U+FFFD, then "A".
    AppendUtf8(text, kReplacementCharacter);
  }
  if (IsHighSurrogate(unit)) {
    highSurrogate_ = unit;
  } else {
    AppendUtf8(text, IsLowSurrogate(unit) ? kReplacementCharacter : unit);
  }
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string units;
  // Enough for any valid text: sequences of one to three bytes give one unit, and four bytes give
  // two.
  units.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const unsigned char lead = ByteAt(text, at);
    const std::size_t length = LeadOf(lead).length;
    // The lead's own bits: 7, 5, 4 or 3 of them.
    char32_t code = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t next = 1; next < length; ++next) {
      // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (ByteAt(text, at + next) & 0x3FU);
    }
    at += length;
    AppendUtf16(units, code);
  }
  return units;
}

void AppendUtf16(std::u16string& units, char32_t code) {
  if (code < 0x10000) {
    units += static_cast<char16_t>(code);
  } else {
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
    code -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (code >> 10));
    units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

void AppendUtf8(std::string& text, char32_t code) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (code < 0x80) {
    text += byte(code);
  } else if (code < 0x800) {
    text += byte(0xC0 | (code >> 6));
    text += byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += byte(0xE0 | (code >> 12));
    text += byte(0x80 | ((code >> 6) & 0x3F));
    text += byte(0x80 | (code & 0x3F));
  } else {
    text += byte(0xF0 | (code >> 18));
    text += byte(0x80 | ((code >> 12) & 0x3F));
    text += byte(0x80 | ((code >> 6) & 0x3F));
    text += byte(0x80 | (code & 0x3F));
  }
}
