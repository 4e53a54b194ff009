/*
 * Turns the captured output of a run into a Transcript and judges runs by it. A single pass cuts
 * the output at each CR LF and sorts the lines into prompts, arrivals, service counts and end
 * lines, keeping the first oddity as a fault instead of stopping there. The checks then read that
 * record without changing it, and completedRun chains them before adding limits that tie counts,
 * arrivals and maximum together. Separate checks cover the exit status and the report lines, which
 * are cut at LF and not through a Transcript.
 */
#include "transcript.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace blackbox {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kArrivalSuffix = ", cliente chegou.";
constexpr std::string_view kServiceSuffix = " clientes atendidos.";
constexpr std::int64_t kCashiers = 3;

// Needs a line that still has its CR LF: with fewer than two characters the unsigned length would
// wrap around.
std::string_view textOf(std::string_view line) { return line.substr(0, line.size() - 2); }

// A signed 32-bit integer as the program writes it: no plus sign, no leading
// zero, a minus sign only before a digit other than zero.
std::optional<std::int64_t> decimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  // Ten digits are enough for any 32-bit value and keep the sum below far from overflowing 64
  // bits.
  if (digits.empty() || digits.size() > 10 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (digits.size() > 1 && digits.front() == '0') || (negative && digits == "0")) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  value = negative ? -value : value;
  // Ten digits can still be too large: 2147483648 gets this far and is refused, while -2147483648
  // is accepted.
  if (value < INT32_MIN || value > INT32_MAX) {
    return std::nullopt;
  }
  return value;
}

// The text must be longer than the suffix, so a line that is the suffix alone has no number and is
// refused.
std::optional<std::int64_t> numberBefore(std::string_view text, std::string_view suffix) {
  if (text.size() <= suffix.size() || text.substr(text.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  return decimal(text.substr(0, text.size() - suffix.size()));
}

std::string list(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (const std::int64_t number : numbers) {
    text += (text.empty() ? "" : " ") + std::to_string(number);
  }
  return text;
}

}  // namespace

std::string prompts() { return std::string(kFirstPrompt) + std::string(kSecondPrompt); }

Transcript readTranscript(std::string_view out) {
  Transcript transcript;
  // Keeps only the first fault, since later ones are often just its consequences.
  const auto note = [&transcript](std::string fault) {
    if (transcript.fault.empty()) {
      transcript.fault = std::move(fault);
    }
  };
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find(kLineEnd, start);
    // An unfinished tail is noted as a fault but never becomes an entry in `lines`.
    if (end == std::string_view::npos) {
      note("bytes after the last line end: \"" + escaped(out.substr(start)) + "\"");
      break;
    }
    const std::string_view text = out.substr(start, end - start);
    start = end + kLineEnd.size();
    const std::size_t index = transcript.lines.size();
    // Stored before it is judged, so a faulty line still takes up a position and the prompts are
    // expected at indexes 0 and 1 whatever they hold.
    transcript.lines.emplace_back(text);
    const std::string shown = "line " + std::to_string(index + 1) + " \"" + escaped(text) + "\"";
    // The search above stops only at the pair CR LF, so a lone CR or LF ends up inside the text:
    // "a\nb\r\n" gives the single line "a\nb".
    if (text.find_first_of("\r\n") != std::string_view::npos) {
      note(shown + " holds a bare CR or LF");
    } else if (index == 0 || index == 1) {
      if (text != textOf(index == 0 ? kFirstPrompt : kSecondPrompt)) {
        note(shown + " is not the prompt expected there");
      }
    } else if (text == textOf(kEnd)) {
      ++transcript.ends;
    } else if (const auto number = numberBefore(text, kArrivalSuffix)) {
      transcript.arrivals.push_back(*number);
    } else if (const auto count = numberBefore(text, kServiceSuffix)) {
      transcript.services.push_back(*count);
      if (transcript.firstServiceEnd == std::string::npos) {
        // `start` has already moved past this line's CR LF, so the offset less one is that of its
        // LF, the last byte to arrive.
        transcript.firstServiceEnd = start;
      }
    } else {
      note(shown + " is no line of the program");
    }
  }
  // Empty output yields no lines and no fault, so wellFormed accepts it; completedRun still
  // refuses it for want of an end line.
  return transcript;
}

::testing::AssertionResult wellFormed(const Transcript& transcript) {
  if (!transcript.fault.empty()) {
    return ::testing::AssertionFailure() << transcript.fault;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult arrivalsInOrder(const Transcript& transcript) {
  for (std::size_t i = 0; i < transcript.arrivals.size(); ++i) {
    if (transcript.arrivals[i] != static_cast<std::int64_t>(i) + 1) {
      return ::testing::AssertionFailure()
             << "arrival numbers are not 1, 2, 3 ...: " << list(transcript.arrivals);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult servicesWithoutGap(const Transcript& transcript, std::int64_t reached) {
  // The set drops duplicates, so a smaller size betrays a repeat, and it sorts, so its first and
  // last elements are the lowest and highest counts. Output order is not checked, as cashiers may
  // write out of turn.
  const std::set<std::int64_t> counts(transcript.services.begin(), transcript.services.end());
  if (counts.size() != transcript.services.size()) {
    return ::testing::AssertionFailure()
           << "a service count is repeated: " << list(transcript.services);
  }
  if (!counts.empty() && *counts.begin() < 1) {
    return ::testing::AssertionFailure()
           << "a service count below 1: " << list(transcript.services);
  }
  const std::int64_t top = counts.empty() ? 0 : *counts.rbegin();
  const std::int64_t last = std::max(top, reached);
  // With highest count 6 and `reached` 6, counts 1 to 3 must be there and 4 to 6 may be missing.
  // With services 1 to 4 but `reached` 12, count 5 is reported. Up to a last count of 3 nothing is
  // required.
  for (std::int64_t count = 1; count <= last - kCashiers; ++count) {
    if (counts.count(count) == 0) {
      return ::testing::AssertionFailure()
             << "service count " << count << " is missing, yet the run went on to " << last << ": "
             << list(transcript.services);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult completedRun(const Transcript& transcript, std::int64_t maximum) {
  // The fault comes first because a garbled line would also leave a hole in the numbers, and the
  // later messages would hide the cause.
  if (auto result = wellFormed(transcript); !result) {
    return result;
  }
  if (auto result = arrivalsInOrder(transcript); !result) {
    return result;
  }
  if (auto result = servicesWithoutGap(transcript, maximum); !result) {
    return result;
  }
  if (transcript.ends != 1) {
    return ::testing::AssertionFailure() << "\"Fim\" written " << transcript.ends << " times";
  }
  const auto arrived = static_cast<std::int64_t>(transcript.arrivals.size());
  const std::int64_t top =
      transcript.services.empty()
          ? 0
          : *std::max_element(transcript.services.begin(), transcript.services.end());
  // Two cashiers may have passed the comparison with the maximum before the third reached it: for
  // maximum 6 the count can go to 8, not 9.
  if (top > maximum + kCashiers - 1) {
    return ::testing::AssertionFailure()
           << "count " << top << " is past what three cashiers reach for maximum " << maximum;
  }
  // One admitted client's line may still be unwritten, so 5 arrival lines allow a count of 6 but
  // not 7.
  if (top > arrived + 1) {
    return ::testing::AssertionFailure()
           << "count " << top << " served, but only " << arrived << " clients arrived";
  }
  // Measured against the maximum and not `top`, because the last service lines may be missing and
  // `top` then understates what was served.
  if (arrived < maximum - 1) {
    return ::testing::AssertionFailure() << "the run ended at maximum " << maximum << " with only "
                                         << arrived << " arrival lines";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult exitedWith(const Outcome& outcome, int status) {
  if (outcome.hung || !outcome.exited || outcome.status != status) {
    return ::testing::AssertionFailure()
           << "expected exit status " << status << ", got " << outcome;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reportLine(std::string_view line, std::string_view name) {
  const std::string prefix = std::string(name) + ": ";
  const std::string shown = "\"" + escaped(line) + "\"";
  // The extra 1 demands at least one character of text between prefix and line end, and the length
  // test keeps the cuts below within the line.
  if (line.size() < prefix.size() + kLineEnd.size() + 1 ||
      line.substr(0, prefix.size()) != prefix) {
    return ::testing::AssertionFailure() << shown << " does not begin with \"" << prefix << "\"";
  }
  if (line.substr(line.size() - kLineEnd.size()) != kLineEnd) {
    return ::testing::AssertionFailure() << shown << " does not end with CR LF";
  }
  const std::string_view text = line.substr(prefix.size(), line.size() - prefix.size() - 2);
  // Where char is signed, bytes from 0x80 up are negative and fall under the first comparison;
  // where it is unsigned, the second one catches them.
  if (std::any_of(text.begin(), text.end(), [](char c) { return c < 0x20 || c > 0x7E; })) {
    return ::testing::AssertionFailure() << shown << " holds a byte outside printable ASCII";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult reportLines(std::string_view err, std::string_view name,
                                       std::size_t fewest, std::size_t most) {
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    // The LF stays in the piece so that reportLine can check the whole CR LF. A tail without LF is
    // passed on as it is and fails there.
    const std::string_view line =
        err.substr(start, end == std::string_view::npos ? end : end + 1 - start);
    if (auto result = reportLine(line, name); !result) {
      return result;
    }
    ++lines;
    start = end == std::string_view::npos ? err.size() : end + 1;
  }
  // Empty input counts zero lines, which passes only when `fewest` is 0.
  if (lines < fewest || lines > most) {
    return ::testing::AssertionFailure() << lines << " report lines, expected " << fewest << " to "
                                         << most << ": \"" << escaped(err) << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace blackbox
