/*
 * Checks RKString: construction from text, null and numbers; assign, append and + with null and
 * self-referring arguments; inclusive substring ranges; lastIndexOf; replaceAll; trimming, which
 * can leave data null; printf-style format; and conversion to and from UTF-16 through the ANSI
 * code page. The code page is expected to be 936, and rktest::ScopedEnv can set it through
 * RKWIN_ACP. In that code page, searches, replacement and case-blind comparison treat a lead byte
 * and its trail byte as one character. nullString() gives a text with null data so each method can
 * be run on it.
 */
#include <RKString.h>

#include <gtest/gtest.h>

#include <TempFolder.h>

#include <stdlib.h>
#include <string>

using namespace RKSDK;

namespace {

// "中文测试" in GBK and in UTF-16.
const char kGbk[] = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";
// The UTF-16 units expected from converting kGbk, with a terminating 0 for wideText.
const WCHAR kWide[] = {0x4E2D, 0x6587, 0x6D4B, 0x8BD5, 0};

// WCHAR is char16_t on the stand-in and wchar_t on Windows; both hold UTF-16 units.
std::u16string wideText(const WCHAR* w) {
  // Copies units up to the terminator into a std::u16string, so whole texts can be compared
  // whatever type WCHAR is.
  std::u16string s;
  while (*w) s.push_back(char16_t(*w++));
  return s;
}

// Trimming whitespace only leaves data null and length 0, as TrimRight checks.
RKString nullString() {
  RKString s(" \t");
  s.trimRight();
  return s;
}

}  // namespace

TEST(StringConstruction, EmptyAndNullGiveEmptyText) {
  RKString a;
  ASSERT_NE(a.data, nullptr);
  EXPECT_STREQ(a.data, "");
  EXPECT_EQ(a.length, 0u);
  EXPECT_TRUE(a.isEmpty());
  // Unlike a trimmed blank, construction from a null pointer gives a real "" buffer.
  RKString b((const char*)nullptr);
  ASSERT_NE(b.data, nullptr);
  EXPECT_STREQ(b.data, "");
  EXPECT_EQ(b.length, 0u);
}

TEST(StringConstruction, FromNumbers) {
  EXPECT_STREQ(RKString(42).data, "42");
  EXPECT_STREQ(RKString(-7).data, "-7");
  // Doubles are printed with six decimals, as printf's %f does.
  EXPECT_STREQ(RKString(0.25).data, "0.250000");
  EXPECT_STREQ(RKString(3.5).data, "3.500000");
  EXPECT_STREQ(RKString((double)1.5f).data, "1.500000");
}

TEST(StringConstruction, CopyOwnsItsText) {
  RKString a("hello");
  RKString b(a);
  a = "other";
  EXPECT_STREQ(b.data, "hello");
  EXPECT_EQ(b.length, 5u);
  // The copy has its own buffer, so assigning to a leaves b's text in place.
  EXPECT_NE(a.data, b.data);
  EXPECT_STREQ(b.getClassName(), "RKObject.RKString");
}

TEST(StringAssign, CopiesGivenBytes) {
  RKString s("old");
  s.assign("abcdef", 3);
  EXPECT_STREQ(s.data, "abc");
  EXPECT_EQ(s.length, 3u);
  // A null source empties the text and ignores the count of 5.
  s.assign(nullptr, 5);
  EXPECT_STREQ(s.data, "");
  EXPECT_EQ(s.length, 0u);
  s = "xyz";
  RKString& itself = s;  // self-assignment on purpose, through a reference the compiler does not flag
  s = itself;
  EXPECT_STREQ(s.data, "xyz");
  s.assign(s.data, 1);  // the own buffer: nothing happens
  EXPECT_STREQ(s.data, "xyz");
  s = (const char*)nullptr;
  EXPECT_STREQ(s.data, "");
}

TEST(StringAppend, ConcatenatesAndIgnoresOwnBuffer) {
  RKString s("ab");
  s.append("cd");
  EXPECT_STREQ(s.data, "abcd");
  EXPECT_EQ(s.length, 4u);
  // Only a pointer equal to data itself is skipped, so the text stays "abcd".
  s.append(s.data);
  EXPECT_STREQ(s.data, "abcd");
  s.append(s.data + 2);  // a part of the own buffer is an ordinary text
  EXPECT_STREQ(s.data, "abcdcd");
  s.append(nullptr);
  EXPECT_STREQ(s.data, "abcdcd");
  EXPECT_EQ(s.length, 6u);
}

TEST(StringAppend, PlusOperators) {
  RKString a("C:\\dir");
  RKString b("file");
  EXPECT_STREQ((a + "\\" + b).data, "C:\\dir\\file");
  EXPECT_STREQ(("x" + b).data, "xfile");
  // A null or null-data operand counts as empty text on either side of +.
  EXPECT_STREQ(((const char*)nullptr + b).data, "file");
  EXPECT_STREQ((nullString() + b).data, "file");
  EXPECT_STREQ((a + (const char*)nullptr).data, "C:\\dir");
  EXPECT_STREQ(a.data, "C:\\dir");  // operands unchanged
}

TEST(StringSubstring, InclusiveRanges) {
  RKString s("abcdef");
  // Both ends are inclusive: (1,3) takes indices 1, 2 and 3, giving "bcd". An end of -1 runs to
  // the last byte.
  EXPECT_STREQ(s.substring(1, 3).data, "bcd");
  EXPECT_STREQ(s.substring(2, -1).data, "cdef");
  // An end equal to the length (6) is accepted and gives the whole text, while 7 is out of range.
  EXPECT_STREQ(s.substring(0, 6).data, "abcdef");
  EXPECT_STREQ(s.substring(0, 0).data, "a");
  EXPECT_STREQ(s.substring(5, 5).data, "f");
  EXPECT_EQ(s.substring(2, 4).length, 3u);
}

TEST(StringSubstring, OutOfRangeGivesEmpty) {
  RKString s("abcdef");
  // A begin at or past the length, a begin after the end, a negative begin, or an end past the
  // length each give "".
  EXPECT_STREQ(s.substring(6, 6).data, "");
  EXPECT_STREQ(s.substring(3, 2).data, "");
  EXPECT_STREQ(s.substring(-1, 2).data, "");
  EXPECT_STREQ(s.substring(0, 7).data, "");
  EXPECT_STREQ(s.substring(7, -1).data, "");
  EXPECT_STREQ(nullString().substring(0, -1).data, "");
}

TEST(StringSearch, LastIndexOf) {
  // In "C:\dir\file" the bytes are C0 :1 \2 d3 i4 r5 \6, so the last backslash is at 6.
  EXPECT_EQ(RKString("C:\\dir\\file").lastIndexOf('\\'), 6);
  EXPECT_EQ(RKString("file").lastIndexOf('\\'), -1);
  // The terminating zero is not searched.
  EXPECT_EQ(RKString("abc").lastIndexOf(0), -1);
  EXPECT_EQ(RKString("aXa").lastIndexOf('a'), 2);
  EXPECT_EQ(RKString("aXa").lastIndexOf('a'), 2);
  EXPECT_EQ(nullString().lastIndexOf('a'), -1);
}

TEST(StringReplace, ReplacesLeftToRight) {
  RKString s("aXa");
  // Matches are replaced left to right, and inserted text is not searched again, so "aXa" becomes
  // "aaXaa" instead of growing without end.
  EXPECT_EQ(s.replaceAll("a", "aa"), 1);
  EXPECT_STREQ(s.data, "aaXaa");
  EXPECT_EQ(s.length, 5u);
  RKString path("[ROOT]\\bin;[ROOT]\\lib");
  EXPECT_EQ(path.replaceAll("[ROOT]", "C:\\Program Files\\App"), 1);
  EXPECT_STREQ(path.data, "C:\\Program Files\\App\\bin;C:\\Program Files\\App\\lib");
  RKString shrink("aaaa");
  // Matches do not overlap: "aaaa" matches at 0 and 2, giving "bb".
  EXPECT_EQ(shrink.replaceAll("aa", "b"), 1);
  EXPECT_STREQ(shrink.data, "bb");
  RKString gone("xyx");
  EXPECT_EQ(gone.replaceAll("x", ""), 1);
  EXPECT_STREQ(gone.data, "y");
  EXPECT_EQ(gone.length, 1u);
}

TEST(StringReplace, RefusesBadArguments) {
  RKString s("abc");
  // An empty or null pattern or a null replacement answers 0 and changes nothing.
  EXPECT_EQ(s.replaceAll("", "x"), 0);
  EXPECT_EQ(s.replaceAll(nullptr, "x"), 0);
  EXPECT_EQ(s.replaceAll("a", nullptr), 0);
  EXPECT_STREQ(s.data, "abc");
  RKString empty;
  // Empty texts, null texts and texts without a match answer 1.
  EXPECT_EQ(empty.replaceAll("a", "b"), 1);
  RKString none = nullString();
  EXPECT_EQ(none.replaceAll("a", "b"), 1);
  EXPECT_EQ(s.replaceAll("zz", "y"), 1);
  EXPECT_STREQ(s.data, "abc");
}

TEST(StringTrim, TrimRight) {
  RKString s("ab \r\n");
  s.trimRight();
  EXPECT_STREQ(s.data, "ab");
  EXPECT_EQ(s.length, 2u);
  RKString blank(" \t");
  blank.trimRight();
  // A text of whitespace only ends with data null, not "".
  EXPECT_EQ(blank.data, nullptr);
  EXPECT_EQ(blank.length, 0u);
  RKString kept("a b");
  kept.trimRight();
  EXPECT_STREQ(kept.data, "a b");
}

TEST(StringTrim, TrimLeft) {
  RKString s("  ab ");
  s.trimLeft();
  EXPECT_STREQ(s.data, "ab ");
  EXPECT_EQ(s.length, 3u);
  RKString blank("\n\n");
  blank.trimLeft();
  EXPECT_EQ(blank.data, nullptr);
  EXPECT_EQ(blank.length, 0u);
  RKString plain("x");
  plain.trimLeft();
  EXPECT_STREQ(plain.data, "x");
}

TEST(StringTrim, NullTextStillWorks) {
  RKString s = nullString();
  EXPECT_EQ(s.data, nullptr);
  EXPECT_TRUE(s.isEmpty());
  s.trimLeft();
  s.trimRight();
  // A null-data text converts to nullptr, and append, copy and assignment still work on it.
  EXPECT_EQ(s.toWide(), nullptr);
  s.append("x");
  EXPECT_STREQ(s.data, "x");
  EXPECT_EQ(s.length, 1u);
  RKString t = nullString();
  RKString copy(t);
  EXPECT_EQ(copy.data, nullptr);
  t = "y";
  EXPECT_STREQ(t.data, "y");
}

TEST(StringFormat, FormatsAnyLength) {
  RKString s;
  // "createwindows err=5" is 19 characters.
  EXPECT_EQ(s.format("createwindows err=%d", 5), 1);
  EXPECT_STREQ(s.data, "createwindows err=5");
  EXPECT_EQ(s.length, 19u);
  std::string big(2500, 'q');
  // Results of 2500 and 1001 characters must come out whole, so the result is not cut at a fixed
  // size.
  EXPECT_EQ(s.format("%s", big.c_str()), 1);
  EXPECT_EQ(s.length, 2500u);
  EXPECT_EQ(std::string(s.data), big);
  std::string exact(1000, 'r');
  EXPECT_EQ(s.format("%s!", exact.c_str()), 1);
  EXPECT_EQ(s.length, 1001u);
  EXPECT_EQ(s.data[1000], '!');
}

TEST(StringFormat, MayUseItsOwnText) {
  RKString s("abc");
  // The pattern's argument is the text's own buffer, so the old text must still be readable while
  // the result is built.
  EXPECT_EQ(s.format("<%s>", s.data), 1);
  EXPECT_STREQ(s.data, "<abc>");
}

TEST(StringFormat, FailureKeepsOldText) {
  RKString s("keep");
  // A wide character that the C locale cannot encode makes the formatter fail.
  const wchar_t wide[] = {0x4E2D, 0};
  // When the formatter fails, format answers 0 and keeps the old text and length.
  EXPECT_EQ(s.format("%ls", wide), 0);
  EXPECT_STREQ(s.data, "keep");
  EXPECT_EQ(s.length, 4u);
}

TEST(StringFormat, NullPatternLeavesNullText) {
  RKString s("x");
  // Unlike assign(nullptr, n), a null pattern leaves data null rather than "".
  s.format(nullptr);
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.length, 0u);
}

TEST(StringWide, ChineseSurvivesRoundTrip) {
  RKString s(kGbk);
  const WCHAR* w = s.toWide();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wideText(w), wideText(kWide));
  RKString back;
  back.fromWide(w);
  // The round trip gives back the same 8 bytes, and the result compares equal to s.
  EXPECT_STREQ(back.data, kGbk);
  EXPECT_EQ(back.length, 8u);
  EXPECT_TRUE(back == s);
}

TEST(StringWide, MixedTextAndCacheRenewal) {
  RKString s("C:\\\xD6\xD0\\a.txt");
  const WCHAR* w = s.toWide();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wideText(w), std::u16string(u"C:\\\u4E2D\\a.txt"));
  // After assignment, toWide reflects the new text rather than the earlier conversion.
  s = "b";
  const WCHAR* w2 = s.toWide();
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(wideText(w2), u"b");
}

TEST(StringWide, EmptyAndNull) {
  RKString empty;
  // An empty text converts to nullptr, while fromWide of null or of an empty wide text gives ""
  // with length 0.
  EXPECT_EQ(empty.toWide(), nullptr);
  RKString s("x");
  s.fromWide(nullptr);
  EXPECT_STREQ(s.data, "");
  EXPECT_EQ(s.length, 0u);
  const WCHAR none[] = {0};
  s = "y";
  s.fromWide(none);
  EXPECT_STREQ(s.data, "");
  EXPECT_EQ(s.length, 0u);
}

TEST(StringWide, InvalidBytesAreReplaced) {
  RKString s("ab\x81");  // a lead byte without its trail byte
  const WCHAR* w = s.toWide();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], u'a');
  EXPECT_EQ(w[1], u'b');
  // The unfinished lead byte becomes U+FFFD, and the result is terminated right after it.
  EXPECT_EQ(w[2], 0xFFFD);
  EXPECT_EQ(w[3], 0);
}

// On Windows these run with the Chinese locale; a wrong set-up fails here first.
TEST(StringCp936, AnsiCodePageIs936) { EXPECT_EQ(GetACP(), 936u); }

TEST(StringCp936, ByteFFIsThePrivateUseCharacterF8F5BothWays) {
  RKString s(
      "a\xFF"
      "b");
  const WCHAR* w = s.toWide();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(wideText(w), std::u16string(u"a\uF8F5b"));
  RKString back;
  back.fromWide(w);
  EXPECT_STREQ(back.data,
               "a\xFF"
               "b");
}

TEST(StringWide, FollowsTheConfiguredCodePage) {
  // The variable holds for this test's scope. With 65001 the three UTF-8 bytes become a single
  // unit.
  rktest::ScopedEnv acp("RKWIN_ACP", "65001");
  RKString s("\xE4\xB8\xAD");  // U+4E2D in UTF-8
  const WCHAR* w = s.toWide();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], 0x4E2D);
  EXPECT_EQ(w[1], 0);
}

TEST(StringCompare, EqualityIsByteExact) {
  EXPECT_TRUE(RKString("abc") == RKString("abc"));
  EXPECT_FALSE(RKString("abc") == RKString("abC"));
  EXPECT_FALSE(RKString("abc") == RKString("ab"));
  EXPECT_TRUE(RKString("abc") != "ab");
  EXPECT_TRUE(RKString("abc") == "abc");
  // The empty text and the null-data text are equal, since both have length 0.
  EXPECT_TRUE(RKString() == nullString());
  RKString withZero;
  // assign with an explicit length keeps the embedded zero, and equality compares all the bytes
  // rather than stopping at the zero.
  withZero.assign("a\0b", 3);
  RKString other;
  other.assign("a\0c", 3);
  EXPECT_FALSE(withZero == other);
  EXPECT_TRUE(withZero.equals(withZero));
}

TEST(StringCompare, IgnoreCaseFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(RKString("Setup.EXE").equalsIgnoreCase(RKString("setup.exe")));
  EXPECT_FALSE(RKString("abc").equalsIgnoreCase(RKString("abd")));
  EXPECT_FALSE(RKString("abc").equalsIgnoreCase(RKString("ab")));
  EXPECT_TRUE(RKString().equalsIgnoreCase(nullString()));
  EXPECT_FALSE(RKString().equalsIgnoreCase(RKString("a")));
  EXPECT_FALSE(RKString("a").equalsIgnoreCase(RKString()));
  // Bytes outside A-Z are compared as they are: GBK texts and '[' versus '{'.
  EXPECT_TRUE(RKString(kGbk).equalsIgnoreCase(RKString(kGbk)));
  // 0xC1 and 0xE1 differ by 0x20, as case pairs do, but only A-Z and a-z are folded.
  EXPECT_FALSE(RKString("\xC1").equalsIgnoreCase(RKString("\xE1")));
  EXPECT_FALSE(RKString("[").equalsIgnoreCase(RKString("{")));
}

// In code page 936 the second byte of 誠 (D5 5C), 運 (DF 5C) and 錦 (E5 5C) is the byte of a
// backslash; searches take such a character whole.
namespace {
// Byte layout: "C:\" at 0 to 2, two-byte characters at 3 and 5, a backslash at 7, and two-byte
// characters at 8 and 10, where the one at 10 has trail byte 0x5C at 11.
const char kChosen[] = "C:\\\xC8\xED\xBC\xFE\\\xEA\x90\xD5\x5C";  // C:\软件\陳誠
}  // namespace

TEST(StringDoubleByte, SearchesStepOverSecondBytes) {
  RKString chosen(kChosen);
  // The answer is 7 and not 11, because byte 11 is the trail of the character at 10.
  EXPECT_EQ(chosen.lastIndexOf('\\'), 7);
  EXPECT_FALSE(chosen.endsWith('\\'));
  EXPECT_TRUE((chosen + "\\").endsWith('\\'));
  // The appended backslash sits at 12, the old length.
  EXPECT_EQ((chosen + "\\").lastIndexOf('\\'), 12);
  // 運 in the middle, ASCII around it.
  RKString middle(
      "a\\b\xDF\x5C"
      "c");
  EXPECT_EQ(middle.lastIndexOf('\\'), 1);
  EXPECT_TRUE(middle.endsWith('c'));
  EXPECT_FALSE(RKString("\xDF\x5C").endsWith('\\'));
  // Both 0x5C bytes are trail bytes, so no backslash is found.
  EXPECT_EQ(RKString("\xDF\x5C\xE5\x5C").lastIndexOf('\\'), -1);
  // A lead byte that ends the text is a character of its own.
  EXPECT_EQ(RKString("a\xD5").lastIndexOf('\xD5'), 1);
  EXPECT_FALSE(RKString().endsWith('\\'));
  EXPECT_FALSE(nullString().endsWith('\\'));

  EXPECT_EQ(chosen.charLength(0), 1u);
  EXPECT_EQ(chosen.charLength(3), 2u);
  EXPECT_EQ(chosen.charLength(10), 2u);
  // At index 12, which equals the length, there is no character, so the length is 0.
  EXPECT_EQ(chosen.charLength(12), 0u);
}

TEST(StringDoubleByte, ReplaceMatchesOnlyWholeCharacters) {
  RKString s("\xD5\x5C\\x\\");
  // Only the two standalone backslashes become '/'. The trail byte stays, and the length remains
  // 5.
  EXPECT_EQ(s.replaceAll("\\", "/"), 1);
  EXPECT_STREQ(s.data, "\xD5\x5C/x/");
  EXPECT_EQ(s.length, 5u);
  // A marker that begins with the second byte of a character is not there.
  RKString marker(
      "\xD5\x5C"
      "ROOT]");
  EXPECT_EQ(marker.replaceAll("\\ROOT]", "X"), 1);
  EXPECT_STREQ(marker.data,
               "\xD5\x5C"
               "ROOT]");
  RKString both("[\xD5\x5C]=[\xD5\x5C]");
  // A pattern holding a double-byte character matches where it lines up with whole characters.
  EXPECT_EQ(both.replaceAll("[\xD5\x5C]", "\xDF\x5C"), 1);
  EXPECT_STREQ(both.data, "\xDF\x5C=\xDF\x5C");
}

TEST(StringDoubleByte, IgnoreCaseComparesDoubleByteCharactersExactly) {
  // 丄 (81 41) and 乤 (81 61) differ only in a second byte that looks like a letter.
  EXPECT_FALSE(RKString("\x81\x41").equalsIgnoreCase(RKString("\x81\x61")));
  // ASCII letters after a double-byte character are still folded.
  EXPECT_TRUE(RKString("\x81\x41Setup").equalsIgnoreCase(RKString("\x81\x41SETUP")));
  EXPECT_TRUE(RKString(kChosen).equalsIgnoreCase(RKString("c:\\\xC8\xED\xBC\xFE\\\xEA\x90\xD5\x5C")));
}

TEST(StringDoubleByte, SingleByteCodePageSearchesBytes) {
  // Code page 1252 has no lead bytes, so 0x5C at index 1 counts as a backslash.
  rktest::ScopedEnv acp("RKWIN_ACP", "1252");
  RKString latin("\xD5\x5C");
  int at = latin.lastIndexOf('\\');
  bool ends = latin.endsWith('\\');
  EXPECT_EQ(at, 1);
  EXPECT_TRUE(ends);
}
