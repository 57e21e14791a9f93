// Lua's pattern functions and string.rep with a deadline. A backtracking pattern such as
// ".-.-.-b" or ("a?"):rep(32) can run for hours inside one C call, where no instruction hook
// fires, so the matcher itself counts its steps and asks for the time now and then.
//
// Everything here may be left by a Lua error (a long jump): no object with a destructor lives
// in these frames.
#include "LuaGuard_p.h"

#include <lua.hpp>

#include <cctype>
#include <climits>
#include <cstring>

namespace velmor::lua {

namespace {

// Captures sit in a fixed array inside Matcher, so this limit is also the array's size;
// startCapture raises an error before it would write past the end.
constexpr int kMaxCaptures = 32;          // as Lua's own string library
// Every recursive call passes a later place in the pattern, so nesting grows with the number of
// captures and repetitions in the pattern, not with the subject's length. The limit bounds the C
// stack.
constexpr int kMaxMatchDepth = 200;        // nested calls of the matcher
constexpr unsigned kStepsPerCheck = 4096;  // matcher steps between two looks at the clock
// Both markers are negative so that they can share the length field with real lengths, which are
// zero or more.
constexpr ptrdiff_t kCaptureOpen = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr char kEscape = '%';
constexpr char kSpecials[] = "^$*+?.([%-";

// Plain char may be signed, and the ctype functions are undefined for negative values other than
// EOF. Byte 0xE9 can read as -23; this turns it into 233, which also keeps the range comparisons
// in inSet right.
inline int uc(char c)
{
    return static_cast<unsigned char>(c);
}

// State of one match: prepare sets the texts and the step count once, and restart resets captures
// and depth before each attempt at a new start. Only the capture entries below level hold
// meaningful data. It is a plain struct without a destructor, so a Lua error may jump over it and
// it can live in a Lua userdata.
struct Matcher
{
    const char *subject;
    const char *subjectEnd;
    const char *patternEnd;
    lua_State *L;
    int depthLeft;
    int level;
    // Not reset by restart, so many short attempts at successive starts add up and still reach a
    // clock check.
    unsigned steps;
    struct
    {
        const char *start;
        ptrdiff_t length;
    } capture[kMaxCaptures];
};

void tick(Matcher &m, size_t n = 1)
{
    // The clamp keeps the cast and the sum from overflowing. A scan of 10000 bytes counts as 4096,
    // which is enough to force a look at the clock straight away.
    m.steps += unsigned(n > kStepsPerCheck ? kStepsPerCheck : n);
    if (m.steps >= kStepsPerCheck) {
        m.steps = 0;
        checkDeadline(m.L);
    }
}

void prepare(Matcher &m, lua_State *L, const char *s, size_t ls, const char *p, size_t lp)
{
    m.L = L;
    m.subject = s;
    m.subjectEnd = s + ls;
    m.patternEnd = p + lp;
    m.steps = 0;
}

void restart(Matcher &m)
{
    m.level = 0;
    m.depthLeft = kMaxMatchDepth;
}

// An upper-case class letter is the complement of its lower-case one: %D accepts what %d refuses.
// A character that is no class letter stands for itself, so %. matches a dot; that case returns
// before the negation.
bool classMatches(int c, int cls)
{
    bool r;
    switch (std::tolower(cls)) {
    case 'a': r = std::isalpha(c); break;
    case 'c': r = std::iscntrl(c); break;
    case 'd': r = std::isdigit(c); break;
    case 'g': r = std::isgraph(c); break;
    case 'l': r = std::islower(c); break;
    case 'p': r = std::ispunct(c); break;
    case 's': r = std::isspace(c); break;
    case 'u': r = std::isupper(c); break;
    case 'w': r = std::isalnum(c); break;
    case 'x': r = std::isxdigit(c); break;
    case 'z': r = c == 0; break;   // deprecated in Lua, still understood
    default: return cls == c;
    }
    return std::isupper(cls) ? !r : r;
}

// The end of the single-character class that starts at p.
const char *classEnd(Matcher &m, const char *p)
{
    // Lua strings end in a zero byte, so reading one character at patternEnd is defined. The
    // callers rely on this when they look at *ep for a repetition sign.
    const char c = *p++;
    if (c == kEscape) {
        if (p == m.patternEnd)
            luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (*p == '^')
            ++p;
        do {   // the first character of a set is never its end, even ']'
            if (p == m.patternEnd)
                luaL_error(m.L, "malformed pattern (missing ']')");
            // An escaped character is stepped over as a pair, so the set [%]] holds a bracket and
            // ends at the second one.
            if (*(p++) == kEscape && p < m.patternEnd)
                ++p;
        } while (*p != ']');
        return p + 1;
    }
    return p;
}

// p at '[', close at the set's ']'.
bool inSet(int c, const char *p, const char *close)
{
    bool wanted = true;
    if (*(p + 1) == '^') {
        wanted = false;
        ++p;
    }
    while (++p < close) {
        if (*p == kEscape) {
            ++p;
            // Leaving early with wanted serves both forms: true for a hit in a plain set, false
            // for a hit in a [^...] set.
            if (classMatches(c, uc(*p)))
                return wanted;
        } else if (*(p + 1) == '-' && p + 2 < close) {
            p += 2;
            if (uc(*(p - 2)) <= c && c <= uc(*p))
                return wanted;
        } else if (uc(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

bool singleMatch(const Matcher &m, const char *s, const char *p, const char *ep)
{
    // At the subject's end nothing matches, not even a dot; this is what stops the counting loop
    // in maxExpand.
    if (s >= m.subjectEnd)
        return false;
    const int c = uc(*s);
    switch (*p) {
    case '.': return true;
    case kEscape: return classMatches(c, uc(*(p + 1)));
    case '[': return inSet(c, p, ep - 1);
    default: return uc(*p) == c;
    }
}

const char *doMatch(Matcher &m, const char *s, const char *p);

// p points at the two delimiters after %b. With %b() on "(a(b)c)" the depth goes 1, 2, 1, 0 and
// the answer is the place after the last parenthesis. The close character is tested first, so with
// equal delimiters the next occurrence ends the match.
const char *matchBalance(Matcher &m, const char *s, const char *p)
{
    if (p >= m.patternEnd - 1)
        luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (*s != *p)
        return nullptr;
    const char open = *p;
    const char close = *(p + 1);
    int depth = 1;
    const char *from = s;
    while (++s < m.subjectEnd) {
        if (*s == close) {
            if (--depth == 0) {
                // The scan makes no matcher calls, so its length is charged in one go.
                tick(m, size_t(s - from));
                return s + 1;
            }
        } else if (*s == open) {
            ++depth;
        }
    }
    tick(m, size_t(s - from));
    return nullptr;
}

const char *maxExpand(Matcher &m, const char *s, const char *p, const char *ep)
{
    ptrdiff_t i = 0;
    while (singleMatch(m, s + i, p, ep))
        ++i;
    // The greedy count is charged here because singleMatch does not tick; the attempts below
    // charge themselves through doMatch.
    tick(m, size_t(i));
    for (; i >= 0; --i) {   // longest first, backing off one at a time
        if (const char *res = doMatch(m, s + i, ep + 1))
            return res;
    }
    return nullptr;
}

// Shortest first: the rest of the pattern is tried before one more character is taken. No tick is
// needed here, since each round calls doMatch, which ticks.
const char *minExpand(Matcher &m, const char *s, const char *p, const char *ep)
{
    for (;;) {
        if (const char *res = doMatch(m, s, ep + 1))
            return res;
        if (!singleMatch(m, s, p, ep))
            return nullptr;
        ++s;
    }
}

const char *startCapture(Matcher &m, const char *s, const char *p, ptrdiff_t what)
{
    if (m.level >= kMaxCaptures)
        luaL_error(m.L, "too many captures");
    m.capture[m.level].start = s;
    m.capture[m.level].length = what;
    ++m.level;
    // The rest of the pattern is matched from inside this call, so a failure can take the capture
    // back before the caller tries another way.
    const char *res = doMatch(m, s, p);
    if (!res)
        --m.level;
    return res;
}

const char *endCapture(Matcher &m, const char *s, const char *p)
{
    // The innermost capture still open is the one to close: in ((a)b) the first closing
    // parenthesis belongs to capture 2, the second to capture 1.
    int l = m.level - 1;
    while (l >= 0 && m.capture[l].length != kCaptureOpen)
        --l;
    if (l < 0)
        luaL_error(m.L, "invalid pattern capture");
    m.capture[l].length = s - m.capture[l].start;
    const char *res = doMatch(m, s, p);
    // Reopened on failure, because the caller may backtrack and reach this same parenthesis again
    // at another place in the subject.
    if (!res)
        m.capture[l].length = kCaptureOpen;
    return res;
}

int captureIndex(Matcher &m, int digit)
{
    // The digit '1' gives index 0. '0' gives -1 and is refused, as is a capture that has not been
    // closed yet.
    const int l = digit - '1';
    if (l < 0 || l >= m.level || m.capture[l].length == kCaptureOpen)
        luaL_error(m.L, "invalid capture index %%%d", l + 1);
    return l;
}

const char *matchCapture(Matcher &m, const char *s, int digit)
{
    const int l = captureIndex(m, digit);
    // A position capture has length -2, which becomes a huge size_t here, so the comparison below
    // fails and a back reference to it never matches.
    const size_t len = size_t(m.capture[l].length);
    if (size_t(m.subjectEnd - s) >= len && std::memcmp(m.capture[l].start, s, len) == 0)
        return s + len;
    return nullptr;
}

// Answers the end of the match of pattern p at s, or null. Plain single characters advance in the
// loop; captures and repetitions recurse for the rest of the pattern. Such a branch then sets p to
// patternEnd, because its result already covers everything that follows.
const char *doMatch(Matcher &m, const char *s, const char *p)
{
    // With an allowance of 200, the 200th nested call still runs and the 201st raises the error.
    // The normal exit at the bottom gives the place back; after an error restart sets it anew.
    if (m.depthLeft-- == 0)
        luaL_error(m.L, "pattern too complex");
    tick(m);
    while (s && p != m.patternEnd) {
        switch (*p) {
        case '(':
            s = *(p + 1) == ')' ? startCapture(m, s, p + 2, kCapturePosition) : startCapture(m, s, p + 1, kCaptureOpen);
            p = m.patternEnd;
            continue;
        case ')':
            s = endCapture(m, s, p + 1);
            p = m.patternEnd;
            continue;
        case '$':
            // A dollar sign is an anchor only as the last pattern character; anywhere else it
            // falls through and matches itself.
            if (p + 1 == m.patternEnd) {
                if (s != m.subjectEnd)
                    s = nullptr;
                p = m.patternEnd;
                continue;
            }
            break;
        case kEscape:
            if (*(p + 1) == 'b') {
                s = matchBalance(m, s, p + 2);
                if (s)
                    p += 4;
                continue;
            }
            if (*(p + 1) == 'f') {
                p += 2;
                if (*p != '[')
                    luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char *ep = classEnd(m, p);
                // The frontier treats the places before the start and at the end as zero bytes;
                // the latter is the string's own terminator. So %f[%w] matches at the start of
                // "cat", where the previous character counts as a zero byte outside the set.
                const char previous = s == m.subject ? '\0' : *(s - 1);
                if (!inSet(uc(previous), p, ep - 1) && inSet(uc(*s), p, ep - 1))
                    p = ep;
                else
                    s = nullptr;
                continue;
            }
            if (std::isdigit(uc(*(p + 1)))) {
                s = matchCapture(m, s, uc(*(p + 1)));
                if (s)
                    p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single character class, perhaps with a repetition after it.
        const char *ep = classEnd(m, p);
        if (!singleMatch(m, s, p, ep)) {
            if (*ep == '*' || *ep == '?' || *ep == '-') {
                p = ep + 1;   // may match nothing
                continue;
            }
            s = nullptr;
            continue;
        }
        switch (*ep) {
        case '?':
            // The character is taken first, and given up only if the rest of the pattern then
            // fails.
            if (const char *res = doMatch(m, s + 1, ep + 1)) {
                s = res;
                p = m.patternEnd;
            } else {
                p = ep + 1;
            }
            continue;
        // One occurrence has just been matched, so the rest is a greedy repetition of zero or more
        // from s + 1.
        case '+': s = maxExpand(m, s + 1, p, ep); break;
        case '*': s = maxExpand(m, s, p, ep); break;
        case '-': s = minExpand(m, s, p, ep); break;
        default:
            ++s;
            p = ep;
            continue;
        }
        p = m.patternEnd;
    }
    ++m.depthLeft;
    return s;
}

// Capture i as a value on the stack (the whole match when there are no captures). Answers
// the kind: a length, or kCapturePosition.
ptrdiff_t oneCapture(Matcher &m, int i, const char *s, const char *e, const char **text)
{
    // Without captures, index 0 means the whole match, so %1 in a gsub replacement works for a
    // pattern that has none.
    if (i >= m.level) {
        if (i != 0)
            luaL_error(m.L, "invalid capture index %%%d", i + 1);
        *text = s;
        return e - s;
    }
    const ptrdiff_t len = m.capture[i].length;
    *text = m.capture[i].start;
    if (len == kCaptureOpen)
        luaL_error(m.L, "unfinished capture");
    else if (len == kCapturePosition)
        lua_pushinteger(m.L, (m.capture[i].start - m.subject) + 1);
    return len;
}

void pushCapture(Matcher &m, int i, const char *s, const char *e)
{
    const char *text;
    const ptrdiff_t len = oneCapture(m, i, s, e, &text);
    if (len != kCapturePosition)
        lua_pushlstring(m.L, text, size_t(len));
}

int pushCaptures(Matcher &m, const char *s, const char *e)
{
    // A null s asks for the captures alone. find passes it because it has already pushed the start
    // and end itself.
    const int n = (m.level == 0 && s) ? 1 : m.level;
    luaL_checkstack(m.L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        pushCapture(m, i, s, e);
    return n;
}

size_t startIndex(lua_Integer pos, size_t len)
{
    if (pos > 0)
        return size_t(pos);
    if (pos == 0)
        return 1;
    if (pos < -lua_Integer(len))
        return 1;
    // Negative positions count from the end: -2 with length 5 wraps in size_t and comes out as 4.
    // Positions beyond the end are returned as they are, for the caller to test.
    return len + size_t(pos) + 1;
}

bool plain(const char *p, size_t lp)
{
    for (size_t i = 0; i < lp; ++i) {
        // The size leaves out the terminator, so a zero byte in the pattern still counts as plain.
        if (std::memchr(kSpecials, p[i], sizeof kSpecials - 1))
            return false;
    }
    return true;
}

int findOrMatch(lua_State *L, bool find)
{
    checkDeadline(L);
    size_t ls, lp;
    const char *s = luaL_checklstring(L, 1, &ls);
    const char *p = luaL_checklstring(L, 2, &lp);
    const size_t init = startIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    if (init > ls) {
        lua_pushnil(L);
        return 1;
    }
    if (find && (lua_toboolean(L, 4) || plain(p, lp))) {
        // An empty pattern is found at once: find("abc", "") answers 1 and 0, an end one before
        // the start.
        if (const void *at = memmem(s + init, ls - init, p, lp)) {
            const char *hit = static_cast<const char *>(at);
            lua_pushinteger(L, (hit - s) + 1);
            lua_pushinteger(L, lua_Integer((hit - s) + lp));
            return 2;
        }
    } else {
        Matcher m;
        const bool anchored = *p == '^';
        if (anchored) {
            ++p;
            --lp;
        }
        prepare(m, L, s, ls, p, lp);
        const char *from = s + init;
        do {
            restart(m);
            if (const char *e = doMatch(m, from, p)) {
                if (find) {
                    lua_pushinteger(L, (from - s) + 1);
                    lua_pushinteger(L, e - s);
                    return pushCaptures(m, nullptr, nullptr) + 2;
                }
                return pushCaptures(m, from, e);
            }
        } while (from++ < m.subjectEnd && !anchored);
    }
    lua_pushnil(L);
    return 1;
}

int guardedFind(lua_State *L)
{
    return findOrMatch(L, true);
}

int guardedMatch(lua_State *L)
{
    return findOrMatch(L, false);
}

struct GMatchState
{
    const char *next;
    const char *pattern;
    const char *lastMatch;
    Matcher m;
};

int gmatchStep(lua_State *L)
{
    checkDeadline(L);
    auto *g = static_cast<GMatchState *>(lua_touserdata(L, lua_upvalueindex(3)));
    // The iterator may be called from another coroutine than the one that made it, so errors and
    // results must go to the current state.
    g->m.L = L;
    // A leading ^ is not stripped for gmatch, so it is matched as an ordinary character.
    for (const char *from = g->next; from <= g->m.subjectEnd; ++from) {
        restart(g->m);
        const char *e = doMatch(g->m, from, g->pattern);
        if (e && e != g->lastMatch) {   // no empty match right where the last one ended
            g->next = g->lastMatch = e;
            return pushCaptures(g->m, from, e);
        }
    }
    return 0;
}

int guardedGmatch(lua_State *L)
{
    size_t ls, lp;
    const char *s = luaL_checklstring(L, 1, &ls);
    const char *p = luaL_checklstring(L, 2, &lp);
    size_t init = startIndex(luaL_optinteger(L, 3, 1), ls) - 1;
    // Drops the optional position so that subject, pattern and the userdata below become upvalues
    // 1, 2 and 3. The state holds raw pointers into the two strings, which must not be collected
    // while the iterator lives.
    lua_settop(L, 2);   // the subject and the pattern stay alive as upvalues
    auto *g = static_cast<GMatchState *>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
    if (init > ls)
        init = ls + 1;   // nothing left to match
    prepare(g->m, L, s, ls, p, lp);
    g->next = s + init;
    g->pattern = p;
    g->lastMatch = nullptr;
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

void addFormatted(Matcher &m, luaL_Buffer *b, const char *s, const char *e)
{
    lua_State *L = m.L;
    size_t l;
    const char *text = lua_tolstring(L, 3, &l);
    const char *p;
    while ((p = static_cast<const char *>(std::memchr(text, kEscape, l))) != nullptr) {
        luaL_addlstring(b, text, size_t(p - text));
        ++p;
        if (*p == kEscape) {
            luaL_addchar(b, *p);
        } else if (*p == '0') {
            luaL_addlstring(b, s, size_t(e - s));
        } else if (std::isdigit(uc(*p))) {
            const char *capture;
            // A position capture leaves its number on top of the stack, where luaL_addvalue takes
            // it from; other captures are copied straight from the subject.
            const ptrdiff_t len = oneCapture(m, *p - '1', s, e, &capture);
            if (len == kCapturePosition)
                luaL_addvalue(b);
            else
                luaL_addlstring(b, capture, size_t(len));
        } else {
            luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
        }
        l -= size_t(p + 1 - text);
        text = p + 1;
    }
    luaL_addlstring(b, text, l);
}

// Answers whether the match was replaced by something else than itself.
bool addReplacement(Matcher &m, luaL_Buffer *b, const char *s, const char *e, int kind)
{
    lua_State *L = m.L;
    switch (kind) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = pushCaptures(m, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // The table is looked up by the first capture, or by the whole match if there is none.
        pushCapture(m, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        addFormatted(m, b, s, e);
        return true;
    }
    if (!lua_toboolean(L, -1)) {   // nil or false: the match stays
        lua_pop(L, 1);
        luaL_addlstring(b, s, size_t(e - s));
        return false;
    }
    // True for numbers as well, which are added in their text form.
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(b);
    return true;
}

int guardedGsub(lua_State *L)
{
    checkDeadline(L);
    size_t ls, lp;
    const char *src = luaL_checklstring(L, 1, &ls);
    const char *p = luaL_checklstring(L, 2, &lp);
    const char *lastMatch = nullptr;
    const int kind = lua_type(L, 3);
    // The default allows one match at each character and one at the end, so it never cuts a run
    // short.
    const lua_Integer maxCount = luaL_optinteger(L, 4, lua_Integer(ls) + 1);
    const bool anchored = *p == '^';
    lua_Integer n = 0;
    bool changed = false;
    luaL_argexpected(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                     "string/function/table");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    if (anchored) {
        ++p;
        --lp;
    }
    Matcher m;
    prepare(m, L, src, ls, p, lp);
    while (n < maxCount) {
        restart(m);
        const char *e = doMatch(m, src, p);
        // In gsub("abc", "%w*", "x") the first match ends at the end of the text; the empty match
        // found there next is refused, so the result is one x.
        if (e && e != lastMatch) {
            ++n;
            // The call stands left of the || so that it runs for every match, even once changed is
            // true.
            changed = addReplacement(m, &b, src, e, kind) || changed;
            src = lastMatch = e;
        } else if (src < m.subjectEnd) {
            luaL_addchar(&b, *src++);
        } else {
            break;
        }
        if (anchored)
            break;
    }
    // If every match was kept, the original string is returned instead of building an equal one.
    if (!changed) {
        lua_pushvalue(L, 1);
    } else {
        luaL_addlstring(&b, src, size_t(m.subjectEnd - src));
        luaL_pushresult(&b);
    }
    lua_pushinteger(L, n);
    return 2;
}

// string.rep by doubling: a few copies whatever the count, and nothing at all to do for an
// empty result (rep('', 1e15) used to loop 10^15 times).
int guardedRep(lua_State *L)
{
    checkDeadline(L);
    size_t l, lsep;
    const char *s = luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    const char *sep = luaL_optlstring(L, 3, "", &lsep);
    if (n <= 0 || l + lsep == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t maxSize = size_t(LLONG_MAX) < size_t(-1) ? size_t(LLONG_MAX) : size_t(-1);
    // The first test catches a wrapped sum; dividing instead of multiplying keeps the second from
    // overflowing. After both, total can be computed without wrapping.
    if (l + lsep < l || l + lsep > maxSize / size_t(n))
        return luaL_error(L, "resulting string too large");
    const size_t total = size_t(n) * l + size_t(n - 1) * lsep;
    luaL_Buffer b;
    char *out = luaL_buffinitsize(L, &b, total);
    // The result is a prefix of (s sep)(s sep)...: write one period, then copy what is there.
    size_t filled = 0;
    std::memcpy(out, s, l);
    filled = l;
    if (filled < total) {
        std::memcpy(out + filled, sep, lsep);
        filled += lsep;
    }
    while (filled < total) {
        // The filled part is a whole number of periods until the last copy, and a chunk never
        // exceeds it, so source and target do not overlap. rep("ab", 3, ",") has total 8 and fills
        // 2, 3, 6, then 8 bytes.
        const size_t chunk = filled < total - filled ? filled : total - filled;
        std::memcpy(out + filled, out, chunk);
        filled += chunk;
    }
    luaL_pushresultsize(&b, total);
    return 1;
}

} // namespace

void installGuardedStringFunctions(lua_State *L, int index)
{
    // A relative index such as -1 would point at the function just pushed, so it is made absolute
    // first. Other fields of the table are left alone.
    index = lua_absindex(L, index);
    static const luaL_Reg functions[] = {
        {"find", guardedFind}, {"match", guardedMatch}, {"gmatch", guardedGmatch},
        {"gsub", guardedGsub}, {"rep", guardedRep},
    };
    for (const luaL_Reg &f : functions) {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, index, f.name);
    }
}

} // namespace velmor::lua
