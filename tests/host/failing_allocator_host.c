/* A small host that runs the module under a Lua allocator failing at the N-th allocation, for every N
 * over each piece of a script, and checks that every failure is a Lua error and the state goes on. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

/* The allocator's budget: allocations counted while armed, the first one that fails (with every one
 * after it until disarmed: Lua retries a failed allocation after an emergency collection, so memory
 * that runs out stays out), and the blocks alive. */
typedef struct {
    long counted;
    long failAt;
    int armed;
    int failed;
    long live;
} Budget;

static void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
    Budget* budget = (Budget*)ud;
    if (newSize == 0) {
        if (block) {
            free(block);
            --budget->live;
        }
        return NULL;
    }
    /* Only a new block or a larger one may fail: Lua counts on shrinking to succeed. (For a new block
     * Lua passes the kind of object in oldSize, not a size.) */
    if ((block == NULL || newSize > oldSize) && budget->armed && ++budget->counted >= budget->failAt) {
        budget->failed = 1;
        return NULL;
    }
    void* grown = realloc(block, newSize);
    if (grown && !block)
        ++budget->live;
    return grown;
}

#define MAX_PIECES 32

/* The script: a preamble, then pieces, each after a line "--@piece". */
static char* script;
static const char* pieces[MAX_PIECES];
static int pieceCount;
static const char* modulePath;

static void SplitScript(void) {
    const char* marker = "\n--@piece\n";
    char* at = script;
    pieceCount = 0;
    pieces[pieceCount++] = at;
    while ((at = strstr(at, marker)) != NULL && pieceCount < MAX_PIECES) {
        *at = '\0';
        at += strlen(marker);
        pieces[pieceCount++] = at;
    }
}

/* Runs a chunk; 0 with its string result copied into out, or the status with the message. */
static int RunChunk(lua_State* L, const char* chunk, char* out, size_t outSize) {
    int status = luaL_loadbuffer(L, chunk, strlen(chunk), "piece");
    if (status == 0)
        status = lua_pcall(L, 0, 1, 0);
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no text)";
    snprintf(out, outSize, "%s", text);
    lua_settop(L, 0);
    return status;
}

/* A state with the standard libraries, the module's folder on the C path, and the preamble run. */
static lua_State* PreparedState(Budget* budget) {
    lua_State* L = lua_newstate(Allocate, budget);
    if (!L)
        return NULL;
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_pushstring(L, modulePath);
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);
    char out[256];
    if (RunChunk(L, pieces[0], out, sizeof out) != 0) {
        fprintf(stderr, "the preamble failed: %s\n", out);
        lua_close(L);
        return NULL;
    }
    return L;
}

static const char* const kCheck =
    "local m = package.loaded.mivex or require 'mivex'\n"
    "m.def_basis{'e1', 'e2'}\n"
    "m.def_sig(function(i, j) return i == j and 1 or 0 end)\n"
    "return m.to_string(m.gp(m('w = 2*e1 + e2'), m('w')))";

/* One run of a piece with allocation n failing; 0 when it went as it must, 1 when the piece ran
 * through (no allocation n), -1 on a fault (reported). */
static int RunWithFailure(int piece, long n, const char* expected) {
    Budget budget = {0, n, 0, 0, 0};
    lua_State* L = PreparedState(&budget);
    if (!L)
        return -1;
    char out[4096];
    budget.armed = 1;
    int status = RunChunk(L, pieces[piece], out, sizeof out);
    budget.armed = 0;
    int verdict = 0;
    if (!budget.failed) {
        if (status != 0 || strcmp(out, expected) != 0) {
            fprintf(stderr, "piece %d ran through with %s, not %s\n", piece, out, expected);
            verdict = -1;
        } else {
            verdict = 1;
        }
    } else if (status == 0) {
        fprintf(stderr, "piece %d: allocation %ld failed, yet the piece succeeded\n", piece, n);
        verdict = -1;
    } else if (!strstr(out, "not enough memory")) {
        fprintf(stderr, "piece %d: allocation %ld failed with the message: %s\n", piece, n, out);
        verdict = -1;
    } else {
        char after[256];
        if (RunChunk(L, kCheck, after, sizeof after) != 0 || strcmp(after, "5.00") != 0) {
            fprintf(stderr, "piece %d: after allocation %ld failed, the module gives: %s\n", piece, n, after);
            verdict = -1;
        }
    }
    lua_close(L);
    if (budget.live != 0) {
        fprintf(stderr, "piece %d, allocation %ld: %ld Lua block(s) outlived the state\n", piece, n, budget.live);
        verdict = -1;
    }
    return verdict;
}

static char* ReadFile(const char* name) {
    FILE* file = fopen(name, "rb");
    if (!file)
        return NULL;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    char* text = malloc((size_t)size + 1);
    if (text && fread(text, 1, (size_t)size, file) != (size_t)size) {
        free(text);
        text = NULL;
    }
    if (text)
        text[size] = '\0';
    fclose(file);
    return text;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s 'MODULE_DIR/?.so' SCRIPT\n", argv[0]);
        return 2;
    }
    modulePath = argv[1];
    script = ReadFile(argv[2]);
    if (!script) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    SplitScript();
    /* The module stays loaded between states, so that a leak report can name its functions. */
    char library[4096];
    const char* mark = strchr(modulePath, '?');
    if (mark)
        snprintf(library, sizeof library, "%.*smivex%s", (int)(mark - modulePath), modulePath, mark + 1);
    if (!mark || !dlopen(library, RTLD_NOW | RTLD_NODELETE)) {
        fprintf(stderr, "cannot load the module from %s\n", modulePath);
        free(script);
        return 2;
    }
    long tried = 0;
    int faults = 0;
    for (int piece = 1; piece < pieceCount && faults == 0; ++piece) {
        char expected[4096];
        Budget budget = {0, 0, 0, 0, 0};
        lua_State* L = PreparedState(&budget);
        if (!L || RunChunk(L, pieces[piece], expected, sizeof expected) != 0) {
            fprintf(stderr, "piece %d fails without any failing allocation: %s\n", piece, L ? expected : "");
            if (L)
                lua_close(L);
            faults = 1;
            break;
        }
        lua_close(L);
        for (long n = 1;; ++n) {
            int verdict = RunWithFailure(piece, n, expected);
            if (verdict < 0)
                faults = 1;
            if (verdict != 0)
                break;
            ++tried;
        }
    }
    free(script);
    printf("%ld failing Lua allocations tried over %d pieces; %s\n", tried, pieceCount - 1,
           faults ? "FAULTS FOUND" : "every one a Lua error");
    fflush(stdout);
    return faults || tried < 100 ? 1 : 0;
}
