#pragma once
// The lines between the station and its speaker program (UTF-8, one per line).
//
// The speaker says "hello" once it runs. Station to speaker:
//   speech RATE    make the speech engine (rate -10..10); answer "up 1" (the Chinese voice, or
//                  no voices listed), "up 0" (another voice) or "none" (no engine)
//   say TEXT       answer "ok" at once, then "done" once the text was spoken or dropped
//   play PATH      play a sound file; answer "playing URL VOLUME"
// The speaker ends when its standard input closes.

namespace speaker {
constexpr char Hello[] = "hello";
constexpr char Speech[] = "speech";
constexpr char Say[] = "say";
constexpr char Play[] = "play";
constexpr char Up[] = "up";
constexpr char None[] = "none";
constexpr char Ok[] = "ok";
constexpr char Done[] = "done";
constexpr char Playing[] = "playing";
// A line longer than this is no answer of a speaker.
constexpr int MaxLine = 4096;
} // namespace speaker
