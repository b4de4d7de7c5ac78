// source lines in the assembly

main() {
	if (x
	    ) x = 1; // 100% %s %d
	return x
	;
}
