// The toolkit's own formatting engine. It does not use the C runtime's
// printf family: the output must be the same on every build, including the
// small fixed method for reals, and text longer than the caller's buffer
// either grows a heap buffer (BIO_printf) or is cut (BIO_snprintf).
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "include/korvane/bio.h"
#include "include/korvane/crypto.h"

namespace {

// Turns a format string and its arguments into text and sends it to a caller's buffer or to a
// stream. A state machine in format walks the string, collects flags, width, precision and length
// modifier, and passes each argument to format_int, format_str or format_fp. These emit characters
// through put, the one place that stores, drops or grows. An Output with a heap holder grows as
// needed; one without is bounded, and format cuts the text and reports it. A false from put or a
// converter ends the run, and the public functions then return -1.
constexpr uint32_t kFlagLeft = 0x01;
constexpr uint32_t kFlagPlus = 0x02;
constexpr uint32_t kFlagSpace = 0x04;
constexpr uint32_t kFlagAlt = 0x08;
constexpr uint32_t kFlagZero = 0x10;
constexpr uint32_t kFlagUpper = 0x20;
// Set by format for o, u, x and X; it keeps format_int from printing a sign, even when + or space
// was given.
constexpr uint32_t kFlagUnsigned = 0x40;

// kLong and kSize stay apart from kNone because va_arg must name the very type the caller passed,
// even where the widths agree.
enum class Length { kNone, kShort, kLong, kLongLong, kLongDouble, kSize };
enum class Style { kF, kE, kG };

// BIO_vprintf touches the heap only when text and terminating zero exceed this many bytes; beyond
// it the buffer grows by kGrowStep at a time.
constexpr uint32_t kStackBuffer = 2048;
constexpr uint32_t kGrowStep = 1024;
constexpr int32_t kIntMax = 2147483647;

// Where the text goes: a fixed buffer, and with a heap holder a heap buffer
// that takes over once the fixed one is full.
struct Output {
  // Becomes null when the text moves to the heap, which tells put where to store.
  char *fixed;
  char **heap;  // null: bounded by the capacity, excess is dropped
  // Never exceeds capacity. In a bounded run it stops there even if more characters were offered.
  uint32_t length;
  uint32_t capacity;
};

// Stores one character. A bounded output that is full drops it and still returns true, so a cut
// text is not a failure; false means that memory ran out or the size limit was reached. With a
// heap holder, the character that finds 2048 bytes used makes the buffer 3072 bytes long.
bool put(Output &o, char c) {
  if (o.fixed == nullptr && o.heap == nullptr) return false;
  if (o.length > o.capacity) return false;
  if (o.heap != nullptr && o.length == o.capacity) {
    // Keeps the capacity within an int, so BIO_vprintf can hand the length to BIO_write without
    // loss.
    if (o.capacity > static_cast<uint32_t>(kIntMax) - kGrowStep) return false;
    uint32_t grown = o.capacity + kGrowStep;
    if (*o.heap == nullptr) {
      char *fresh = static_cast<char *>(KRVN_malloc(grown));
      if (fresh == nullptr) return false;
      // The text so far is in the fixed buffer only, so the first heap block has to take it over.
      if (o.length > 0) std::memcpy(fresh, o.fixed, o.length);
      *o.heap = fresh;
      o.fixed = nullptr;
    } else {
      char *moved = static_cast<char *>(KRVN_realloc(*o.heap, grown));
      // A failed realloc leaves the old block valid and still in *o.heap, where the owner finds
      // and frees it.
      if (moved == nullptr) return false;
      *o.heap = moved;
    }
    o.capacity = grown;
  }
  if (o.length < o.capacity) {
    (o.fixed != nullptr ? o.fixed : *o.heap)[o.length++] = c;
  }
  return true;
}

// A count of 0 or less stores nothing, so callers need no test of their own.
bool put_repeat(Output &o, char c, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    if (!put(o, c)) return false;
  return true;
}

// A value to print as an integer: its magnitude and whether it is below 0.
struct Integer {
  uint64_t magnitude;
  bool negative;
};

Integer signed_value(int64_t v) {
  // Subtracting in unsigned arithmetic also works for the smallest int64_t, whose magnitude 2^63
  // has no positive signed counterpart.
  if (v < 0) return {static_cast<uint64_t>(0) - static_cast<uint64_t>(v), true};
  return {static_cast<uint64_t>(v), false};
}

// Prints in the order spaces, sign, prefix, zeros, digits, with the spaces last when left-aligned.
// For -42 with %6d there are two digits and a sign, so three spaces precede "-42".
bool format_int(Output &o, Integer value, unsigned base, int width, int precision,
                uint32_t flags) {
  // An absent precision arrives as -1 and asks for no extra zeros.
  if (precision < 0) precision = 0;
  char sign = 0;
  if ((flags & kFlagUnsigned) == 0) {
    if (value.negative)
      sign = '-';
    else if (flags & kFlagPlus)
      sign = '+';
    else if (flags & kFlagSpace)
      sign = ' ';
  }
  const char *prefix = "";
  if (flags & kFlagAlt) {
    if (base == 8) prefix = "0";
    if (base == 16) prefix = "0x";
  }
  const char *digits_of = (flags & kFlagUpper) ? "0123456789ABCDEF" : "0123456789abcdef";
  // Room for the longest case: 64 bits in base 8 take 22 digits.
  char digits[26];
  int places = 0;
  uint64_t rest = value.magnitude;
  // Digits come out lowest first and are printed from the end of the array. The body runs once
  // even for 0, which therefore prints as "0".
  do {
    digits[places++] = digits_of[rest % base];
    rest /= base;
  } while (rest != 0 && places < static_cast<int>(sizeof digits));

  // Worked out in 64 bits, since width and precision can each be as large as an int allows.
  int64_t zeros = static_cast<int64_t>(precision) - places;
  int64_t spaces = static_cast<int64_t>(width) - (precision > places ? precision : places) -
                   (sign != 0 ? 1 : 0) - static_cast<int64_t>(std::strlen(prefix));
  if (zeros < 0) zeros = 0;
  if (spaces < 0) spaces = 0;
  if (flags & kFlagZero) {
    // The fill turns into zeros, which go behind the sign: -42 with %05d has two places to fill
    // and becomes "-0042".
    if (spaces > zeros) zeros = spaces;
    spaces = 0;
  }
  const bool left = (flags & kFlagLeft) != 0;
  if (!left && !put_repeat(o, ' ', spaces)) return false;
  if (sign != 0 && !put(o, sign)) return false;
  for (const char *p = prefix; *p != '\0'; ++p)
    if (!put(o, *p)) return false;
  if (!put_repeat(o, '0', zeros)) return false;
  while (places > 0)
    if (!put(o, digits[--places])) return false;
  return !left || put_repeat(o, ' ', spaces);
}

bool format_str(Output &o, const char *text, uint32_t flags, int width, int precision) {
  if (text == nullptr) text = "<NULL>";
  int64_t length = 0;
  // Looks at no more than precision characters, so a text with a precision need not be
  // zero-terminated.
  if (precision >= 0) {
    while (length < precision && text[length] != '\0') ++length;
  } else {
    length = static_cast<int64_t>(std::strlen(text));
  }
  int64_t fill = static_cast<int64_t>(width) - length;
  if (width < 0 || fill < 0) fill = 0;
  int64_t bound = precision;
  if (precision >= 0) {
    // The precision limits the text and not the fill, so the fill is added to the bound. For "abc"
    // with %5.2s the length is 2, the fill 3 and the bound 5, giving three spaces and "ab".
    bound = precision + fill;
    if (bound > kIntMax) bound = kIntMax;
  }
  int64_t stored = 0;
  // Fill and text draw on the same count, so together they stay within the bound.
  auto room = [&] { return bound < 0 || stored < bound; };
  const bool left = (flags & kFlagLeft) != 0;
  if (!left) {
    for (; fill > 0 && room(); --fill, ++stored)
      if (!put(o, ' ')) return false;
  }
  for (int64_t i = 0; i < length && room(); ++i, ++stored)
    if (!put(o, text[i])) return false;
  if (left) {
    for (; fill > 0 && room(); --fill, ++stored)
      if (!put(o, ' ')) return false;
  }
  return true;
}

double power_of_ten(int exponent) {
  double result = 1.0;
  // The test on result ends the loop after a little over 300 steps, however large a precision the
  // format asked for.
  for (int i = 0; i < exponent && result <= 1e308; ++i) result *= 10.0;
  return result;
}

// Truncates, then adds 1 when the dropped part is a half or more.
uint64_t round_half_up(double v) {
  const uint64_t whole = static_cast<uint64_t>(v);
  return v - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

// A failed real stores the terminating zero of what was formatted so far,
// so that a caller looking at the buffer sees a text, and fails the run.
bool fail_fp(Output &o) {
  put(o, '\0');
  return false;
}

// Splits the value into a whole part and a scaled integer fraction and prints the digits of both,
// plus an exponent when chosen is kE. For 3.14159 with %.2f the scale is 100, the whole part 3 and
// the fraction 14. style is what the format asked for, chosen what kG settled on; trimming depends
// on the first, the exponent on the second.
bool format_fp(Output &o, double value, int width, int precision, uint32_t flags,
               Style style) {
  if (precision < 0) precision = 6;
  char sign = 0;
  double magnitude = value;
  if (value < 0) {
    sign = '-';
    magnitude = -value;
  } else if (flags & kFlagPlus) {
    sign = '+';
  } else if (flags & kFlagSpace) {
    sign = ' ';
  }
  // Infinities and NaNs have no integer part below 2^32, and the exponent
  // search would not end on an infinity.
  if (!(magnitude - magnitude == 0.0)) return fail_fp(o);

  Style chosen = style;
  if (style == Style::kG) {
    // Zero is settled first, since it would otherwise fall under the test for small values and get
    // an exponent.
    if (magnitude == 0.0)
      chosen = Style::kF;
    else if (magnitude < 0.0001)
      chosen = Style::kE;
    else if (precision == 0 && magnitude >= 10.0)
      chosen = Style::kE;
    else if (precision > 0 && magnitude >= power_of_ten(precision))
      chosen = Style::kE;
    else
      chosen = Style::kF;
  }

  int exponent = 0;
  if (style != Style::kF) {
    double mantissa = magnitude;
    // Zero cannot be scaled up to 1, so the search would not end on it.
    if (magnitude != 0.0) {
      while (mantissa < 1.0) {
        mantissa *= 10.0;
        --exponent;
      }
      while (mantissa > 10.0) {
        mantissa /= 10.0;
        ++exponent;
      }
    }
    if (style == Style::kG) {
      if (precision == 0) precision = 1;
      if (chosen == Style::kF) {
        // For kG the precision counts significant digits, and this turns it into fraction digits.
        // 1234.5 has exponent 3, so 6 becomes 6 - 4 = 2. 0.00012 has exponent -4, and 6 becomes 9,
        // because the zeros behind the point are not significant.
        precision -= exponent + 1;
        if (precision < 0) return fail_fp(o);
      } else {
        precision -= 1;
      }
    }
    // From here on the digits are those of the mantissa; the exponent is printed separately.
    if (chosen == Style::kE) magnitude = mantissa;
  }

  // The whole part is taken through a uint32_t below. %f therefore fails for 5e9, whereas %e
  // passes because it brings only the mantissa here.
  if (magnitude >= 4294967296.0) return fail_fp(o);

  // At most nine fraction digits are computed; a larger precision is made
  // up with zeros behind them.
  const int computed = precision > 9 ? 9 : precision;
  const uint64_t scale = round_half_up(power_of_ten(computed));
  // 64 bits so that the carry of a rounded-up fraction cannot wrap.
  uint64_t whole = static_cast<uint32_t>(magnitude);
  // Scaling makes the wanted fraction digits an integer: 0.25 with two digits gives 25.
  uint64_t fraction = round_half_up(static_cast<double>(scale) * (magnitude - static_cast<double>(whole)));
  // Rounding can fill the fraction up: 1.999 with two digits gives 99.9, rounded to 100, which is
  // carried to give "2.00".
  if (fraction >= scale) {
    whole += 1;
    fraction -= scale;
  }

  char int_digits[20];
  int int_places = 0;
  do {
    int_digits[int_places++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0 && int_places < static_cast<int>(sizeof int_digits));

  char frac_digits[9];
  int frac_places = 0;
  int frac_wanted = computed;
  // Runs for a fixed number of digits, not until fraction is 0, so the 5 of 0.05 yields "05".
  while (frac_places < frac_wanted) {
    // Drops zeros at the end for kG, but only until the first digit is kept. 1234.5 arrives with
    // fraction 50; the 0 is dropped, the 5 stays and the text is "1234.5". The precision shrinks
    // along, so that the fill and the decimal point follow the shorter text.
    if (style == Style::kG && frac_places == 0 && fraction % 10 == 0) {
      --frac_wanted;
      --precision;
    } else {
      frac_digits[frac_places++] = static_cast<char>('0' + fraction % 10);
    }
    fraction /= 10;
  }

  char exp_digits[20];
  int exp_places = 0;
  if (chosen == Style::kE) {
    uint32_t e = static_cast<uint32_t>(exponent < 0 ? -exponent : exponent);
    do {
      exp_digits[exp_places++] = static_cast<char>('0' + e % 10);
      e /= 10;
    } while (e != 0 && exp_places < static_cast<int>(sizeof exp_digits));
    if (e != 0) return false;
    // An exponent has at least two digits. The array is printed backwards, so the 0 added here
    // comes out in front: 4 prints as "04".
    if (exp_places == 1) exp_digits[exp_places++] = '0';
  }

  // What the width leaves after the digits, the point and the sign. For -3.14159 with %8.2f that
  // is 8 - 1 - 2 - 1 - 1 = 3.
  int64_t fill = static_cast<int64_t>(width) - int_places - precision - (precision > 0 ? 1 : 0) -
                 (sign != 0 ? 1 : 0);
  // The 2 stands for the letter e and the exponent's sign.
  if (chosen == Style::kE) fill -= 2 + exp_places;
  int64_t trailing_zeros = static_cast<int64_t>(precision) - frac_places;
  if (fill < 0) fill = 0;
  if (trailing_zeros < 0) trailing_zeros = 0;
  int64_t behind = 0;
  // Left alignment moves the fill behind the number and leaves none in front, so the zero flag
  // then has no effect.
  if (flags & kFlagLeft) {
    behind = fill;
    fill = 0;
  }

  if ((flags & kFlagZero) && fill > 0) {
    // Zeros belong between sign and digits, spaces before the sign: -3.14159 gives "-0003.14" with
    // %08.2f and "   -3.14" with %8.2f.
    if (sign != 0 && !put(o, sign)) return false;
    if (!put_repeat(o, '0', fill)) return false;
  } else {
    if (!put_repeat(o, ' ', fill)) return false;
    if (sign != 0 && !put(o, sign)) return false;
  }
  while (int_places > 0)
    if (!put(o, int_digits[--int_places])) return false;
  if (precision > 0 || (flags & kFlagAlt)) {
    if (!put(o, '.')) return false;
    while (frac_places > 0)
      if (!put(o, frac_digits[--frac_places])) return false;
  }
  // Makes up the digits beyond the nine computed ones: %.12f ends in three such zeros.
  if (!put_repeat(o, '0', trailing_zeros)) return false;
  if (chosen == Style::kE) {
    if (!put(o, (flags & kFlagUpper) ? 'E' : 'e')) return false;
    if (!put(o, exponent < 0 ? '-' : '+')) return false;
    while (exp_places > 0)
      if (!put(o, exp_digits[--exp_places])) return false;
  }
  return put_repeat(o, ' ', behind);
}

// The parts of a conversion in the order they may appear. A state that finds its part absent moves
// on without consuming the character, so the next state looks at the same one.
enum class State { kDefault, kFlags, kWidth, kDot, kPrecision, kModifier, kConversion };

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accumulates a width or precision without overflowing: beyond what an int
// holds the value stays at the largest int.
int accumulate(int current, char digit) {
  int64_t next = static_cast<int64_t>(current) * 10 + (digit - '0');
  return next > kIntMax ? kIntMax : static_cast<int>(next);
}

// Runs the format; false when a store or a conversion failed. The length
// (without the terminating zero) is left in o.length; truncated is set when
// a bounded run did not hold the whole text.
bool format(Output &o, const char *fmt, va_list args, bool *truncated) {
  State state = State::kDefault;
  uint32_t flags = 0;
  int width = 0;
  int precision = -1;
  Length length = Length::kNone;
  *truncated = false;

  const char *p = fmt;
  // Every state stops at the end of the format: a conversion cut short by
  // it prints nothing.
  while (*p != '\0') {
    // A full bounded buffer ends the walk early. Later conversions are then not carried out and
    // their arguments not fetched.
    if (o.heap == nullptr && o.length >= o.capacity) break;
    const char c = *p;
    switch (state) {
      case State::kDefault:
        if (c == '%')
          state = State::kFlags;
        else if (!put(o, c))
          return false;
        ++p;
        break;
      case State::kFlags:
        switch (c) {
          case '-': flags |= kFlagLeft; ++p; break;
          case '+': flags |= kFlagPlus; ++p; break;
          case ' ': flags |= kFlagSpace; ++p; break;
          case '#': flags |= kFlagAlt; ++p; break;
          case '0': flags |= kFlagZero; ++p; break;
          // p stays where it is, so this character is examined again as a possible width.
          default: state = State::kWidth; break;
        }
        break;
      case State::kWidth:
        if (is_digit(c)) {
          width = accumulate(width, c);
          ++p;
        } else if (c == '*') {
          // The width is fetched here, before the value it applies to, which is the order of the
          // arguments in the call.
          width = va_arg(args, int);
          ++p;
          state = State::kDot;
        } else {
          state = State::kDot;
        }
        break;
      case State::kDot:
        if (c == '.') {
          ++p;
          state = State::kPrecision;
        } else {
          state = State::kModifier;
        }
        break;
      case State::kPrecision:
        if (is_digit(c)) {
          // -1 stands for "not given" and must not enter the sum: without the test the 5 of "%.5d"
          // would give -10 + 5.
          precision = accumulate(precision < 0 ? 0 : precision, c);
          ++p;
        } else if (c == '*') {
          precision = va_arg(args, int);
          ++p;
          state = State::kModifier;
        } else {
          state = State::kModifier;
        }
        break;
      case State::kModifier:
        switch (c) {
          case 'h': length = Length::kShort; ++p; break;
          case 'l':
            ++p;
            // Looking one character ahead is possible even at the end of the format, where it
            // finds the terminating zero.
            if (*p == 'l') {
              length = Length::kLongLong;
              ++p;
            } else {
              length = Length::kLong;
            }
            break;
          case 'q':
          case 'j': length = Length::kLongLong; ++p; break;
          case 'L': length = Length::kLongDouble; ++p; break;
          case 'z': length = Length::kSize; ++p; break;
          default: break;
        }
        state = State::kConversion;
        break;
      case State::kConversion: {
        // Steps over the conversion letter, which remains available in c.
        ++p;
        bool ok = true;
        switch (c) {
          case 'd':
          case 'i': {
            int64_t v;
            // The caller passed the C type that goes with the modifier; on
            // the target long and size are 32 bits wide.
            switch (length) {
              // A short travels as an int in a variable argument list and is narrowed again here,
              // so 65535 under %hd prints as -1.
              case Length::kShort: v = static_cast<int16_t>(va_arg(args, int)); break;
              case Length::kLongLong: v = va_arg(args, long long); break;
              case Length::kLong: v = va_arg(args, long); break;
              case Length::kSize: v = static_cast<int64_t>(va_arg(args, ptrdiff_t)); break;
              default: v = va_arg(args, int); break;
            }
            ok = format_int(o, signed_value(v), 10, width, precision, flags);
            break;
          }
          case 'o':
          case 'u':
          case 'x':
          case 'X': {
            uint64_t v;
            switch (length) {
              case Length::kShort: v = static_cast<uint16_t>(va_arg(args, unsigned)); break;
              case Length::kLongLong: v = va_arg(args, unsigned long long); break;
              case Length::kLong: v = va_arg(args, unsigned long); break;
              case Length::kSize: v = va_arg(args, size_t); break;
              default: v = va_arg(args, unsigned); break;
            }
            uint32_t f = flags | kFlagUnsigned;
            if (c == 'X') f |= kFlagUpper;
            const unsigned base = c == 'o' ? 8 : c == 'u' ? 10 : 16;
            ok = format_int(o, Integer{v, false}, base, width, precision, f);
            break;
          }
          case 'f':
          case 'e':
          case 'E':
          case 'g':
          case 'G': {
            const double v = length == Length::kLongDouble
                                 ? static_cast<double>(va_arg(args, long double))
                                 : va_arg(args, double);
            uint32_t f = flags;
            if (c == 'E' || c == 'G') f |= kFlagUpper;
            const Style style = (c == 'f') ? Style::kF : (c == 'e' || c == 'E') ? Style::kE : Style::kG;
            ok = format_fp(o, v, width, precision, f, style);
            break;
          }
          case 'c':
            ok = put(o, static_cast<char>(va_arg(args, int)));
            break;
          case 's': {
            const char *text = va_arg(args, const char *);
            int bound = precision;
            // Without a precision a bounded run still gets a limit, the buffer's capacity, so a
            // long text is not scanned further than could be stored.
            if (bound < 0)
              bound = o.heap != nullptr ? kIntMax
                                        : static_cast<int>(o.capacity > static_cast<uint32_t>(kIntMax)
                                                               ? static_cast<uint32_t>(kIntMax)
                                                               : o.capacity);
            ok = format_str(o, text, flags, width, bound);
            break;
          }
          case 'p': {
            const uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void *));
            // The alternate flag is forced so that pointers carry the 0x prefix.
            ok = format_int(o, Integer{static_cast<uint64_t>(v), false}, 16, width, precision,
                            flags | kFlagAlt);
            break;
          }
          case 'n': {
            // The count goes into an object of the size the modifier names,
            // so %hn cannot write past a short.
            const uint32_t n = o.length;
            switch (length) {
              case Length::kShort: *va_arg(args, short *) = static_cast<short>(n); break;
              case Length::kLongLong: *va_arg(args, long long *) = n; break;
              case Length::kLong: *va_arg(args, long *) = static_cast<long>(n); break;
              case Length::kSize: *va_arg(args, size_t *) = n; break;
              default: *va_arg(args, int *) = static_cast<int>(n); break;
            }
            break;
          }
          case '%':
            ok = put(o, '%');
            break;
          case 'w':
            // The character after w is skipped with it, unless the format ends there, where a step
            // would leave the string. No argument is taken.
            if (*p != '\0') ++p;
            break;
          default:
            break;
        }
        if (!ok) return false;
        // Each conversion starts from these defaults; a value left over would apply to the next
        // one.
        state = State::kDefault;
        flags = 0;
        width = 0;
        precision = -1;
        length = Length::kNone;
        break;
      }
    }
  }
  // The last byte is reserved for the terminating zero. With a capacity of 4, "abc" fits, while
  // "abcd" reaches length 4, is marked as cut and ends up as "abc".
  if (o.heap == nullptr && o.capacity > 0 && o.length > o.capacity - 1) {
    *truncated = true;
    o.length = o.capacity - 1;
  }
  // put counts the terminating zero as well, so the length is saved around it. In a growing run
  // this zero alone can cause the move to the heap.
  const uint32_t text_length = o.length;
  if (!put(o, '\0')) return false;
  o.length = text_length;
  return true;
}

}  // namespace

extern "C" {

// Returns the length without the terminating zero, or -1 if the text was cut. Unlike the C
// function it does not tell the length needed, but after a cut the buffer still holds the
// terminated beginning.
int BIO_vsnprintf(char *buf, size_t n, const char *format_text, va_list args) {
  if (buf == nullptr || n == 0 || format_text == nullptr) return -1;
  Output o{buf, nullptr, 0, n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n)};
  bool truncated = false;
  va_list copy;
  // Working on a copy leaves the caller's list where it was, so the caller can use it again and
  // ends it itself.
  va_copy(copy, args);
  const bool ok = format(o, format_text, copy, &truncated);
  va_end(copy);
  if (!ok || truncated || o.length > static_cast<uint32_t>(kIntMax)) return -1;
  return static_cast<int>(o.length);
}

int BIO_snprintf(char *buf, size_t n, const char *format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int result = BIO_vsnprintf(buf, n, format_text, args);
  va_end(args);
  return result;
}

// Formats the whole text first and passes it on in one BIO_write, whose result is returned
// unchanged. If formatting fails, nothing is written and the result is -1.
int BIO_vprintf(BIO *bio, const char *format_text, va_list args) {
  if (format_text == nullptr) return -1;
  char stack[kStackBuffer];
  char *heap = nullptr;
  Output o{stack, &heap, 0, kStackBuffer};
  bool truncated = false;
  va_list copy;
  va_copy(copy, args);
  const bool ok = format(o, format_text, copy, &truncated);
  va_end(copy);
  int result = -1;
  // heap is looked at only after the run, since any stored character may have moved the text
  // there.
  if (ok) result = BIO_write(bio, heap != nullptr ? heap : stack, static_cast<int>(o.length));
  // Also needed after a failed run, which may have grown the buffer before it stopped.
  KRVN_free(heap);
  return result;
}

int BIO_printf(BIO *bio, const char *format_text, ...) {
  va_list args;
  va_start(args, format_text);
  const int result = BIO_vprintf(bio, format_text, args);
  va_end(args);
  return result;
}

}  // extern "C"
