/* hello.c: the smallest program that says hello.
 * A block comment runs over several lines and is highlighted on each.
 */
#include <stdio.h>

int main(void)
{
	/* tabs expand to the next stop */
	printf("hello, world\n");	// a line comment
	return 0;		// bold and underlined words
}
