// The checksum read the plain way, one scanf("%u") call per number, as the
// program must agree with it byte for byte.
#include <cstdio>

int main() {
    unsigned s1 = 1, s2 = 0, v;
    while (std::scanf("%u", &v) == 1) {
        s1 = (s1 + v) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    std::printf("%u\n", s2 << 16 | s1);
    return 0;
}
