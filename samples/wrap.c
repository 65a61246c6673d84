/* wrap.c: a line longer than the page is wide wraps, and its continuation
   is indented by five columns and carries no line number. */
static const char *message = "This string is long enough that the line holding it is wider than eighty columns and so it wraps onto a second printed line.";

int length(const char *text)	/* count the characters */
{
	int n = 0;
	while (text[n] != '\0')
		n++;
	return n;
}
