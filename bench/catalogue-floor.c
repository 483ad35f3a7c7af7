/* The floor of every catalogue figure: the least a program can do to have
 * every row of fp_fonts in memory. Opens the catalogue read-only, copies
 * each row's values out of SQLite (integers as integers, text and blobs as
 * their bytes, packed into large blocks) into an array of rows and keeps it
 * until exit.
 *
 *   velvo-catalogue-floor CATALOGUE
 *
 * Prints one line: "rows N ms T cpu_ms C", T the wall time from opening the
 * file to the last row copied, C the process's CPU time over the same span.
 * Exits 1 when the catalogue cannot be read or fp_fonts holds no row. */

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct value {
    int type;
    union {
        sqlite3_int64 integer;
        double real;
        char* bytes;
    } as;
};

static double seconds(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Bytes of text live in blocks of 1 MB, one after another; a value larger
 * than a block gets one of its own. */
enum { kBlock = 1 << 20 };
static char* block;
static size_t blockUsed = kBlock;

static char* keep(const void* data, size_t size) {
    if (size + 1 > kBlock) {
        char* own = malloc(size + 1);
        if (!own) return NULL;
        memcpy(own, data, size);
        own[size] = 0;
        return own;
    }
    if (blockUsed + size + 1 > kBlock) {
        block = malloc(kBlock);
        if (!block) return NULL;
        blockUsed = 0;
    }
    char* at = block + blockUsed;
    if (size > 0) memcpy(at, data, size);
    at[size] = 0;
    blockUsed += size + 1;
    return at;
}

static int copyRow(sqlite3_stmt* stmt, struct value* row, int columns) {
    for (int c = 0; c < columns; ++c) {
        row[c].type = sqlite3_column_type(stmt, c);
        switch (row[c].type) {
            case SQLITE_INTEGER:
                row[c].as.integer = sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                row[c].as.real = sqlite3_column_double(stmt, c);
                break;
            case SQLITE_NULL:
                row[c].as.bytes = NULL;
                break;
            default:
                row[c].as.bytes = keep(sqlite3_column_blob(stmt, c), (size_t)sqlite3_column_bytes(stmt, c));
                if (!row[c].as.bytes) return 0;
        }
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CATALOGUE\n", argv[0]);
        return 2;
    }
    const double wall0 = seconds(CLOCK_MONOTONIC), cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    sqlite3* db = NULL;
    sqlite3_stmt* stmt = NULL;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT * FROM fp_fonts", -1, &stmt, NULL) != SQLITE_OK) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], db ? sqlite3_errmsg(db) : "cannot open");
        return 1;
    }
    /* Rows in chunks of 4096, so that growing never copies what was read. */
    const int columns = sqlite3_column_count(stmt);
    enum { kChunkRows = 4096 };
    struct value** chunks = NULL;
    size_t rows = 0, chunkCount = 0;
    int step;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (rows % kChunkRows == 0) {
            struct value** grown = realloc(chunks, (chunkCount + 1) * sizeof *chunks);
            if (!grown) return 1;
            chunks = grown;
            chunks[chunkCount] = malloc((size_t)kChunkRows * (size_t)columns * sizeof **chunks);
            if (!chunks[chunkCount++]) return 1;
        }
        if (!copyRow(stmt, chunks[rows / kChunkRows] + (rows % kChunkRows) * (size_t)columns, columns))
            return 1;
        ++rows;
    }
    const double wall1 = seconds(CLOCK_MONOTONIC), cpu1 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    if (step != SQLITE_DONE) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    printf("rows %zu ms %.3f cpu_ms %.3f\n", rows, (wall1 - wall0) * 1e3, (cpu1 - cpu0) * 1e3);
    return rows > 0 ? 0 : 1;
}
