#pragma once
// The encodings a configuration file comes in, and the way between its bytes and the UTF-8
// text the program works with.
//
//   DetectIniEncoding(bytes)      which encoding `bytes` are in, by this rule:
//                                   FF FE at the start        UTF-16 LE (the Windows profile
//                                                             functions read and write these)
//                                   FE FF at the start        UTF-16 BE
//                                   EF BB BF at the start     UTF-8 with its byte-order mark
//                                   valid UTF-8, not all ASCII  UTF-8 without a mark (Notepad's
//                                                             default; valid multi-byte UTF-8 is
//                                                             almost never meant as cp1252 text)
//                                   anything else             Windows-1252 (plain ASCII included),
//                                                             which a new file is written in
//   DecodeIni(bytes, encoding)    the UTF-8 text of the file, without its byte-order mark.
//                                 Nothing is lost: cp1252 maps each byte to one character (the
//                                 five undefined bytes to U+0081 etc.), UTF-8 stays as it is
//                                 (invalid bytes included), and a UTF-16 surrogate without its
//                                 partner is kept in the generalised UTF-8 form (ED A0..BF xx).
//                                 Only a last odd byte of a UTF-16 file, half a character, is
//                                 dropped
//   EncodeIniFaithfully(text, e)  the bytes to store `text` as, mark included: in `e` when every
//                                 character fits in it (not so Cyrillic in cp1252, nor bytes
//                                 that are not UTF-8 in anything but UTF-8; UTF-16 takes back
//                                 the lone surrogates DecodeIni kept) and the bytes read back,
//                                 by the detection above, as `text` (cp1252 bytes that happen
//                                 to be valid UTF-8 would not); otherwise UTF-8 with its mark,
//                                 which always reads back whole
// Thread: any (no state).
#include <string>
#include <string_view>

namespace qv {

enum class IniEncoding { kCp1252, kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be };

IniEncoding DetectIniEncoding(std::string_view bytes);
std::string DecodeIni(std::string_view bytes, IniEncoding encoding);
std::string EncodeIniFaithfully(std::string_view text, IniEncoding encoding);

}  // namespace qv
