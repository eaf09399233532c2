/* The optional skin: a Qt style sheet. The window reads it from x/o.cjs beside the
   program and then paints its background in the button-face colour. */
QPushButton {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #d9e2ec);
    border: 1px solid #7a8da3;
    border-radius: 3px;
    color: #13304d;
}
QPushButton:hover { background-color: #e8f0f8; }
QPushButton:pressed { background-color: #c4d3e2; }
QGroupBox {
    border: 1px solid #7a8da3;
    border-radius: 3px;
    margin-top: 8px;
}
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QProgressBar { border: 1px solid #7a8da3; border-radius: 3px; text-align: center; }
QProgressBar::chunk { background-color: #8fb3d6; }
