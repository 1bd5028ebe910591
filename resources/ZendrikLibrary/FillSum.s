| FillSum: fills the 256 bytes at $2000 with 0, 1, 2 ... 255, adds them up
| and returns with the sum in D0.W ($7F80). It refers to nothing but $2000,
| so it runs wherever it is loaded (the monitor puts a binary at $1000).
|
| Assemble: m68k-linux-gnu-as -m68000 -o FillSum.o FillSum.s
|           m68k-linux-gnu-objcopy -O binary -j .text FillSum.o FillSum.bin

        .text
start:  lea     0x2000.w,%a0            | the block
        move.w  #255,%d1                | 256 bytes: DBRA counts down to -1
        moveq   #0,%d2                  | the first value
fill:   move.b  %d2,(%a0)+
        addq.b  #1,%d2
        dbra    %d1,fill

        lea     0x2000.w,%a0
        move.w  #255,%d1
        moveq   #0,%d0                  | the sum
        moveq   #0,%d3                  | each byte, widened to a word
sum:    move.b  (%a0)+,%d3
        add.w   %d3,%d0
        dbra    %d1,sum
        rts

        .ascii  "FillSum 1.0 "           | a name to find in a dump
