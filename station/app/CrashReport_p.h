#pragma once
// Test hook: the test suites show the apology box on the offscreen platform, where a
// real run has no display and writes the apology to standard error and the log instead.
void setApologyBoxOffscreenForTest(bool on);
