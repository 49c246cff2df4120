/* Draws each image of an image-list stream the way Windows' common controls do (ImageList_Read, then
 * ImageList_Draw with ILD_NORMAL onto white), and prints the drawn pixels as rows of hex ARGB, one image after
 * another. Built with x86_64-w64-mingw32-gcc (-lcomctl32 -lole32 -lgdi32), run under wine:
 *   wine draw.exe stream.bin > drawn.txt */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    FILE* f = fopen(argv[1], "rb");
    if (!f) return 3;
    static unsigned char bytes[1 << 24];
    size_t n = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, n);
    memcpy(GlobalLock(memory), bytes, n);
    GlobalUnlock(memory);
    IStream* stream = NULL;
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) return 4;
    InitCommonControls();
    HIMAGELIST list = ImageList_Read(stream);
    if (!list) {
        printf("ImageList_Read failed\n");
        return 5;
    }
    int cx, cy;
    ImageList_GetIconSize(list, &cx, &cy);
    int count = ImageList_GetImageCount(list);
    printf("%d images of %dx%d\n", count, cx, cy);
    BITMAPINFO info = {0};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = -cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(NULL);
    for (int i = 0; i < count; ++i) {
        DWORD* pixels;
        HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&pixels, NULL, 0);
        HGDIOBJ old = SelectObject(dc, target);
        for (int p = 0; p < cx * cy; ++p) pixels[p] = 0x00FFFFFF;
        ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL);
        GdiFlush();
        for (int y = 0; y < cy; ++y) {
            for (int x = 0; x < cx; ++x) printf("%06lx ", pixels[y * cx + x] & 0xFFFFFF);
            printf("\n");
        }
        SelectObject(dc, old);
        DeleteObject(target);
    }
    return 0;
}
