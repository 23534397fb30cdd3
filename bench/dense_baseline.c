/* The yardstick for "vostrel-cli test": a plain C program that runs a dense
 * transition table, int32 next[state][256], over standard input read in 1 MB
 * blocks, and prints accepted or refused for each line.
 *
 *   dense_baseline TABLE < INPUT
 *
 * TABLE: i32 state count n, i32 first state, n bytes accepting (0/1), then
 * n x 256 i32 next states, all little-endian. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char Buffer[1 << 20];

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: dense_baseline TABLE < INPUT\n");
        return 2;
    }
    FILE* TableFile = fopen(argv[1], "rb");
    int32_t Count, First;
    if (!TableFile || fread(&Count, 4, 1, TableFile) != 1 || fread(&First, 4, 1, TableFile) != 1 || Count <= 0 ||
        Count > (1 << 20) || First < 0 || First >= Count) {
        fprintf(stderr, "dense_baseline: bad table\n");
        return 2;
    }
    uint8_t* Accepting = malloc((size_t)Count);
    int32_t(*Next)[256] = malloc((size_t)Count * sizeof *Next);
    if (!Accepting || !Next || fread(Accepting, 1, (size_t)Count, TableFile) != (size_t)Count ||
        fread(Next, sizeof *Next, (size_t)Count, TableFile) != (size_t)Count) {
        fprintf(stderr, "dense_baseline: bad table\n");
        return 2;
    }
    fclose(TableFile);

    int32_t State = First;
    int LineStarted = 0;
    ssize_t Got;
    while ((Got = read(0, Buffer, sizeof Buffer)) > 0) {
        const unsigned char* P = (const unsigned char*)Buffer;
        const unsigned char* End = P + Got;
        while (P < End) {
            const unsigned char* Newline = memchr(P, '\n', (size_t)(End - P));
            const unsigned char* Stop = Newline ? Newline : End;
            for (; P < Stop; ++P) State = Next[State][*P];
            LineStarted = 1;
            if (Newline) {
                puts(Accepting[State] ? "accepted" : "refused");
                State = First;
                LineStarted = 0;
                P = Newline + 1;
            }
        }
    }
    if (LineStarted) puts(Accepting[State] ? "accepted" : "refused");
    free(Next);
    free(Accepting);
    return 0;
}
