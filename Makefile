# Convenience wrapper around CMake. `make test` configures, builds and runs
# every test; `make demo` prints the bundled samples into listing.prn.
BUILD ?= build
SANITIZE ?= OFF
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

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
	cd samples && ../$(BUILD)/vesk "*.c" /HD /N /HC /WS /PF:demo.def /PD:../listing.prn
	@echo
	@echo "The listing went to listing.prn (printer commands shown as ^[ below):"
	@head -n 16 listing.prn | cat -v

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk
	bench/run.sh $(BUILD)/vesk

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesk
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) listing.prn
