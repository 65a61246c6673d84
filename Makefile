# Convenience wrapper around CMake. `make test` configures, builds and runs
# every test; `make demo` prints the bundled samples into listing.prn and
# shows them as printed pages in listing.pdf.
BUILD ?= build
SANITIZE ?= OFF
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DEF ?= escp-demo.def

.PHONY: all configure build test demo bench install clean

all: build

configure:
	cmake -S . -B $(BUILD) -DVESK_SANITIZE=$(SANITIZE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk
	cd samples && ../$(BUILD)/vesk "*.c" /HD /N /HC /WS /PF:$(DEMO_DEF) /PD:../listing.prn
	cd samples && ../$(BUILD)/vesk "*.c" /HD /N /HC /WS /PF:$(DEMO_DEF) /PD:../listing.pdf
	@echo
	@echo "The listing went to $(CURDIR)/listing.prn, the bytes for an ESC/P printer"
	@echo "(printer commands shown as ^[ below):"
	@head -n 16 listing.prn | cat -v
	@echo
	@echo "Its pages, as that printer would print them: $(CURDIR)/listing.pdf"

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk
	bench/run.sh $(BUILD)/vesk
	bench/preview.sh $(BUILD)/vesk samples/$(DEMO_DEF)
	bench/code_page.sh $(BUILD)/vesk
	bench/speed.sh $(BUILD)/vesk

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) listing.prn listing.pdf
