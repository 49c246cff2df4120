/* Asks the platform for Japanese (0x411) sort keys and comparisons of code page 932 texts.
 * Texts travel as hex, one per line, so that no console conversion touches them.
 *   sortkeys chars            every code page 932 character and its sort key
 *   sortkeys keys  < texts    the sort key of each text
 *   sortkeys compare < pairs  CompareStringA(0x411, 0) - 2 of each "a b" line
 * Built with x86_64-w64-mingw32-gcc, run under wine. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define JAPANESE 0x411

static void putHex(const unsigned char* bytes, int n) {
    for (int i = 0; i < n; ++i) printf("%02x", bytes[i]);
}

static int fromHex(const char* hex, char* out, int room) {
    int n = 0;
    while (hex[0] && hex[1] && n < room) {
        unsigned v;
        if (sscanf(hex, "%2x", &v) != 1) break;
        out[n++] = (char)v;
        hex += 2;
    }
    return n;
}

static void printKey(const char* text, int n) {
    unsigned char key[4096];
    int k = n == 0 ? LCMapStringA(JAPANESE, LCMAP_SORTKEY, "", 0, (char*)key, sizeof key)
                   : LCMapStringA(JAPANESE, LCMAP_SORTKEY, text, n, (char*)key, sizeof key);
    putHex(key, k);
}

static int valid(const char* text, int n) {
    WCHAR wide[4];
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text, n, wide, 4) == 1;
}

int main(int argc, char** argv) {
    static char line[65536];
    if (argc < 2) return 2;
    if (!strcmp(argv[1], "chars")) {
        char c[2];
        for (int b = 1; b < 256; ++b) {
            if (IsDBCSLeadByteEx(932, (BYTE)b)) {
                for (int t = 0x40; t < 256; ++t) {
                    c[0] = (char)b;
                    c[1] = (char)t;
                    if (!valid(c, 2)) continue;
                    putHex((unsigned char*)c, 2);
                    printf(" ");
                    printKey(c, 2);
                    printf("\n");
                }
            } else {
                c[0] = (char)b;
                if (!valid(c, 1)) continue;
                putHex((unsigned char*)c, 1);
                printf(" ");
                printKey(c, 1);
                printf("\n");
            }
        }
        return 0;
    }
    int compare = !strcmp(argv[1], "compare");
    while (fgets(line, sizeof line, stdin)) {
        char a[16384], b[16384];
        char* space = strchr(line, ' ');
        line[strcspn(line, "\r\n")] = 0;
        if (compare) {
            if (!space) continue;
            *space = 0;
            int na = fromHex(line, a, sizeof a), nb = fromHex(space + 1, b, sizeof b);
            printf("%d\n", CompareStringA(JAPANESE, 0, a, na, b, nb) - 2);
        } else {
            int na = fromHex(line, a, sizeof a);
            printKey(a, na);
            printf("\n");
        }
    }
    return 0;
}
